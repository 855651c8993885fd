import { describe, expect, it } from "vitest";
import { decodeBase64, encodeBase64 } from "./base64";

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

describe("encodeBase64", () => {
  it("writes what the standard encoder writes, across its pieces", () => {
    const bytes = Uint8Array.from({ length: 100_003 }, (_, i) => (i * 31 + 7) % 256);
    expect(encodeBase64(bytes)).toBe(Buffer.from(bytes).toString("base64"));
    expect(encodeBase64(new Uint8Array(0))).toBe("");
    expect(decodeBase64(encodeBase64(Uint8Array.of(0, 255, 10)))).toEqual(Uint8Array.of(0, 255, 10));
  });
});
