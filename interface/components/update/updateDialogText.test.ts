import { describe, expect, it } from "vitest";
import { checkFailureMessage, describeCheckFailure, formatInstallerSize, formatPublishedAt, isHttpsAddress, updateDialogMessages } from "./updateDialogText";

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

describe("describeCheckFailure", () => {
  const network = (detail: string) => ({ code: "NETWORK_ERROR", message: `无法获取德拉沃版本信息：${detail}` });
  it.each([
    ["no name server answer", network("Could not resolve host: static.dravonk.cn"), "无法连接更新服务器，请检查网络连接后重试。"],
    ["no connection", network("Failed to connect to static.dravonk.cn port 443 after 3 ms: Couldn't connect to server"), "无法连接更新服务器，请检查网络连接后重试。"],
    ["a time-out", network("Operation timed out after 20001 milliseconds with 0 bytes received"), "更新服务器没有应答，请稍后重试。"],
    ["a certificate refused", network("SSL certificate problem: unable to get local issuer certificate"), "无法与更新服务器建立安全连接，已停止检查。"],
    ["an error status", network("HTTP 503"), "更新服务器暂时无法提供版本信息（HTTP 503），请稍后重试。"],
    ["an unsigned answer", { code: "SIGNATURE_INVALID", message: "版本信息没有签名，已拒绝。请从德拉沃（www.dravonk.cn）下载官方安装包。" }, "版本信息没有有效的签名，已拒绝。请从德拉沃官网（www.dravonk.cn）下载官方安装包。"],
    ["no release", { code: "RELEASE_NOT_FOUND", message: "暂无可用的更新版本。" }, "暂无可用的更新版本。"],
    ["a plain text", "host gone", "host gone"],
  ])("says %s in a sentence of its own and keeps the detail for the log", (_name, error, sentence) => {
    const failure = describeCheckFailure(error, updateDialogMessages());
    expect(failure.sentence).toBe(sentence);
    const message = typeof error === "string" ? error : error.message;
    expect(failure.detail).toBe(typeof error === "string" ? error : `${error.code}: ${message}`);
    // The host name never reaches the dialog, where it was broken across lines.
    expect(failure.sentence).not.toContain("static.dravonk.cn");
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
