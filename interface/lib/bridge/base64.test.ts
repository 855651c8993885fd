import { describe, expect, it } from "vitest";
import { decodeBase64 } from "./base64";

describe("decodeBase64", () => {
  it.each([
    ["", []],
    ["AP8KDQ==", [0, 255, 10, 13]],
    ["YWJj", [97, 98, 99]],
    ["YWI=", [97, 98]],
    ["+/+/", [251, 255, 191]],
  ])("%j gives %j", (text, bytes) => {
    expect([...decodeBase64(text)]).toEqual(bytes);
  });

  it("reads back every byte value", () => {
    const all = Uint8Array.from({ length: 256 }, (_, index) => index);
    expect(decodeBase64(Buffer.from(all).toString("base64"))).toEqual(all);
  });

  it.each(["YWJ", "YW=j", "Y!Jj", "YWJé"])("refuses %j", (text) => {
    expect(() => decodeBase64(text)).toThrow(/Invalid base64/);
  });
});
