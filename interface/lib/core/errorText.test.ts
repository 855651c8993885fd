import { describe, expect, it } from "vitest";
import { errorText } from "./errorText";

describe("errorText", () => {
  const circular: Record<string, unknown> = {};
  circular.self = circular;
  it.each([
    ["a command's error text", "Not a directory (os error 20)", "Not a directory (os error 20)"],
    ["an Error", new Error("boom"), "boom"],
    ["an object with a message", { code: "NETWORK_ERROR", message: "HTTP 502" }, "HTTP 502"],
    ["an object without one", { code: 1 }, '{"code":1}'],
    ["an object that cannot be written as JSON", circular, "[object Object]"],
    ["a number", 42, "42"],
    ["nothing", undefined, "undefined"],
  ])("%s", (_name, error, expected) => {
    expect(errorText(error)).toBe(expected);
  });
});
