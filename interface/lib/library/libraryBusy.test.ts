import { describe, expect, it } from "vitest";
import { isLibraryBusyText } from "./libraryBusy";

describe("isLibraryBusyText", () => {
  it.each([
    ["database is locked", true],
    ["database table is locked", true],
    ["Failed to open the library: database is locked", true],
    ["database schema is locked: main", true],
    ["database disk image is malformed", false],
    ["no such table: parts", false],
    ["LIKE or GLOB pattern too complex", false],
  ])("%j is busy: %s", (text, busy) => {
    expect(isLibraryBusyText(text)).toBe(busy);
  });
});
