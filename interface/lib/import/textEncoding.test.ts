import { describe, expect, it } from "vitest";
import { textEncodingIssue, windows1252Issue } from "./textEncoding";

describe("textEncodingIssue and windows1252Issue", () => {
  it("names a Windows-1252 file and nothing for UTF-8", () => {
    expect(textEncodingIssue("windows-1252")).toEqual({
      level: "warning",
      code: "TEXT_ENCODING_WINDOWS_1252",
      message: "File is not valid UTF-8; read as Windows-1252",
    });
    expect(windows1252Issue("steps/pcb/layers/comp_+_top/components").message).toBe(
      "File steps/pcb/layers/comp_+_top/components is not valid UTF-8; read as Windows-1252",
    );
    expect(textEncodingIssue("utf-8")).toBeNull();
    expect(textEncodingIssue(undefined)).toBeNull();
  });
});
