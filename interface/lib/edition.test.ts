import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import { APP_VERSION, EDITION, isIntlEdition, selectEdition } from "./edition";

describe("selectEdition", () => {
  it.each([
    ["cn", "cn"],
    ["intl", "intl"],
    ["  INTL ", "intl"],
    ["Intl\n", "intl"],
    ["international", "cn"],
    ["", "cn"],
    [undefined, "cn"],
  ])("%j -> %s", (text, id) => {
    expect(selectEdition(text).id).toBe(id);
  });

  it("keeps the page locale and company name per edition", () => {
    expect(selectEdition("cn")).toMatchObject({ companyName: "德拉沃", locale: "zh-CN", productName: "Ostravane" });
    expect(selectEdition("intl")).toMatchObject({ companyName: "Pelliform", locale: "en-US" });
  });
});

describe("EDITION", () => {
  it("is the Chinese edition in this build", () => {
    expect(EDITION.id).toBe("cn");
    expect(isIntlEdition()).toBe(false);
  });
});

describe("APP_VERSION", () => {
  it("matches the package version", () => {
    const pkg = JSON.parse(readFileSync(new URL("../package.json", import.meta.url), "utf8"));
    expect(APP_VERSION).toBe(pkg.version);
  });
});
