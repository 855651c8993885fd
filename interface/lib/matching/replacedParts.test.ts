import { describe, expect, it } from "vitest";
import { ReplacedParts } from "./replacedParts";

describe("ReplacedParts", () => {
  it("keeps keys that share a slot or have none apart", () => {
    const replaced = new ReplacedParts<string>(2);
    replaced.set("A::P1", 0, "a");
    replaced.set("B::P2", 0, "b"); // another key with the same part number
    replaced.set("C", -1, "c"); // a part without a number
    replaced.set("A::P1", 0, "a2"); // replaced again
    expect(replaced.size).toBe(3);
    expect(replaced.get("A::P1", 0)).toBe("a2");
    expect(replaced.get("B::P2", 0)).toBe("b");
    expect(replaced.get("C", -1)).toBe("c");
    expect(replaced.get("D", 1)).toBeUndefined();
    expect(replaced.get("D", -1)).toBeUndefined();
  });

  it.each([["__proto__"], ["constructor"], [""]])("holds %j like any other key", (key) => {
    const replaced = new ReplacedParts<number>(1);
    expect(replaced.get(key, 0)).toBeUndefined();
    replaced.set(key, 0, 1);
    replaced.set("other", 0, 2);
    expect([replaced.get(key, 0), replaced.get("other", 0), replaced.size]).toEqual([1, 2, 2]);
  });
});
