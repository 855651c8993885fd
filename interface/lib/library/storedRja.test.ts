import { describe, expect, it } from "vitest";
import type { PartRecord, PartRecordInput } from "../bridge/types";
import { rowPartNumbers, withStoredRja } from "./storedRja";

const record = (partNumber: string, rja: number | null): PartRecord =>
  ({ id: 1, partNumber, rja, power: 9 }) as unknown as PartRecord;

describe("withStoredRja", () => {
  const stored = [record("U1", 42), record("U2", null), record("u3", 7)];

  it.each<[string, PartRecordInput, number | null | undefined]>([
    ["takes the stored Rja of its part number", { partNumber: "U1", power: 1 }, 42],
    ["stays without one when the stored record has none", { partNumber: "U2" }, undefined],
    ["stays without one for a new part", { partNumber: "NEW" }, undefined],
    ["compares part numbers exactly, as the library keys them", { partNumber: "U3" }, undefined],
    ["keeps an Rja of its own", { partNumber: "U1", rja: 5 }, 5],
    ["takes the stored Rja over an empty one", { partNumber: "U1", rja: null }, 42],
  ])("a row %s", async (_name, row, rja) => {
    const [out] = await withStoredRja([row], stored);
    expect(out.rja).toBe(rja);
    expect(out.power).toBe(row.power);
  });

  it("gives every row of a repeated part number the stored Rja and leaves the input rows alone", async () => {
    const rows: PartRecordInput[] = [{ partNumber: "U1" }, { partNumber: "U1", power: 2 }];
    expect((await withStoredRja(rows, stored)).map((row) => row.rja)).toEqual([42, 42]);
    expect(rows[0].rja).toBeUndefined();
  });

  it("works a long list in slices, giving the page its turn between them, every row in order", async () => {
    const many = Array.from({ length: 12_001 }, (_, i) => record(`P${i}`, i));
    const rows = many.map((r) => ({ partNumber: r.partNumber }));
    let turns = 0;
    const out = await withStoredRja(rows, many, async () => void (turns += 1));
    expect(turns).toBe(4);
    expect(out.map((row) => row.rja)).toEqual(many.map((r) => r.rja));
  });
});

describe("rowPartNumbers", () => {
  it("lists each part number once, in first-seen order", () => {
    expect(rowPartNumbers([{ partNumber: "B" }, { partNumber: "A" }, { partNumber: "B" }])).toEqual(["B", "A"]);
  });
});
