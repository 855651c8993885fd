import { describe, expect, it } from "vitest";
import { checkFailureMessage, formatInstallerSize, formatPublishedAt, isHttpsAddress } from "./updateDialogText";

describe("checkFailureMessage", () => {
  it.each([
    ["a ServiceError's message, trimmed", { code: "RELEASE_NOT_FOUND", message: " 暂无可用的更新版本。 " }, "暂无可用的更新版本。"],
    ["a text", "  host gone  ", "host gone"],
    ["a thrown error", new Error("bridge missing"), "bridge missing"],
    ["a blank ServiceError message", { code: "X", message: "  " }, "generic"],
    ["a blank text", " ", "generic"],
    ["an error without message", new Error(""), "generic"],
    ["null", null, "generic"],
    ["a number", 5, "generic"],
    ["an object whose message is no text", { message: 5 }, "generic"],
  ])("%s", (_name, error, expected) => {
    expect(checkFailureMessage(error, "generic")).toBe(expected);
  });
});

describe("formatPublishedAt", () => {
  it.each([
    [null, null],
    ["", null],
    ["2025-01-31T12:00:00", "2025/1/31"],
    ["next week", "next week"],
  ])("%s gives %s", (text, expected) => {
    expect(formatPublishedAt(text)).toBe(expected);
  });
});

describe("formatInstallerSize", () => {
  it.each([
    [1048576, "（1.0 MB）"],
    [1572864, "（1.5 MB）"],
    [52428800, "（50.0 MB）"],
    [0, null],
    [null, null],
    [-5, null],
  ])("%s gives %s", (size, expected) => {
    expect(formatInstallerSize(size)).toBe(expected);
  });
});

describe("isHttpsAddress", () => {
  it.each([
    ["https://www.dravonk.cn/ostravane.exe", true],
    ["HTTPS://example.com/", true],
    ["http://www.dravonk.cn/ostravane.exe", false],
    ["file:///etc/passwd", false],
    ["/usr/bin/xterm", false],
    ["javascript:alert(1)", false],
    ["", false],
  ])("%s: %s", (address, expected) => {
    expect(isHttpsAddress(address)).toBe(expected);
  });
});
