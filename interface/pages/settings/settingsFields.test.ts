import { describe, expect, it } from "vitest";
import {
  ODB_ROTATION_STORAGE_KEY,
  afterReset,
  afterSave,
  fileNameLine,
  folderArgument,
  folderFieldsFromView,
  folderPlaceholder,
  readRotationChoice,
  rotationChoiceFromStored,
  saveRotationChoice,
  storedRotationMode,
} from "./settingsFields";

function memoryStorage(initial: Record<string, string> = {}) {
  const items = new Map(Object.entries(initial));
  return {
    items,
    getItem: (key: string) => items.get(key) ?? null,
    setItem: (key: string, value: string) => void items.set(key, value),
  };
}

describe("rotationChoiceFromStored", () => {
  it.each([
    ["auto", "auto"],
    ["raw", "original"],
    ["original", "original"],
    ["cw", "remap"],
    ["remap", "remap"],
    ["xyz", "auto"],
    ["RAW", "auto"],
    ["", "auto"],
    [null, "auto"],
    [undefined, "auto"],
  ] as const)("reads %j as %s", (stored, choice) => {
    expect(rotationChoiceFromStored(stored)).toBe(choice);
  });
});

describe("storedRotationMode", () => {
  it.each([
    ["auto", "auto"],
    ["original", "raw"],
    ["remap", "cw"],
  ] as const)("stores %s as %s", (choice, stored) => {
    expect(storedRotationMode(choice)).toBe(stored);
  });
});

describe("readRotationChoice", () => {
  it("reads the key, and counts a storage that throws or is missing as no value", () => {
    expect(readRotationChoice(memoryStorage({ [ODB_ROTATION_STORAGE_KEY]: "cw" }))).toBe("remap");
    expect(readRotationChoice(memoryStorage())).toBe("auto");
    expect(readRotationChoice(null)).toBe("auto");
    const broken = {
      getItem: () => {
        throw new Error("denied");
      },
    };
    expect(readRotationChoice(broken)).toBe("auto");
  });
});

describe("saveRotationChoice", () => {
  it("writes only the three stored values", () => {
    const storage = memoryStorage({ [ODB_ROTATION_STORAGE_KEY]: "xyz" });
    expect(saveRotationChoice(storage, "auto")).toEqual({ ok: true, notice: "ODB rotation mode preference saved." });
    expect(storage.items.get(ODB_ROTATION_STORAGE_KEY)).toBe("auto");
    saveRotationChoice(storage, "original");
    expect(storage.items.get(ODB_ROTATION_STORAGE_KEY)).toBe("raw");
  });

  it("turns a refusing storage into the error line", () => {
    const full = {
      setItem: () => {
        throw new DOMException("The quota has been exceeded.", "QuotaExceededError");
      },
    };
    expect(saveRotationChoice(full, "remap")).toEqual({ ok: false, error: "Save failed: The quota has been exceeded." });
    expect(saveRotationChoice(null, "remap")).toEqual({ ok: false, error: "Save failed: browser storage is not available" });
  });
});

describe("folderFieldsFromView", () => {
  it.each([
    [
      { databasePath: "/d", defaultDatabasePath: "/home/u/.ostravane", databaseFileName: "ostravane.db" },
      { folderInput: "/d", defaultFolder: "/home/u/.ostravane", fileName: "ostravane.db" },
    ],
    [{}, { folderInput: "", defaultFolder: "", fileName: "ostravane.db" }],
    [null, { folderInput: "", defaultFolder: "", fileName: "ostravane.db" }],
  ])("reads %j", (view, fields) => {
    expect(folderFieldsFromView(view)).toEqual(fields);
  });
});

describe("folderArgument", () => {
  it.each([
    ["", null],
    ["  ", "  "],
    [" D:\\Thermal ", " D:\\Thermal "],
  ])("sends %j as %j", (input, argument) => {
    expect(folderArgument(input)).toBe(argument);
  });
});

describe("afterSave", () => {
  it.each([
    [{ databasePath: "D:\\Thermal", message: "Database path updated successfully" }, "D:\\Thermal\\lib.db",
      { folderInput: "D:\\Thermal", notice: "Database path updated successfully" }],
    [{}, "D:\\x", { folderInput: "D:\\x", notice: "Saved." }],
    [null, "", { folderInput: "", notice: "Saved." }],
  ])("after %j with %j shows %j", (reply, typed, shown) => {
    expect(afterSave(reply, typed)).toEqual(shown);
  });
});

describe("afterReset", () => {
  it.each([
    [{ databasePath: "/home/u/.ostravane", message: "Database path updated successfully" },
      { folderInput: "/home/u/.ostravane", notice: "Database path updated successfully" }],
    [{}, { folderInput: "", notice: "Reset to default." }],
  ])("after %j shows %j", (reply, shown) => {
    expect(afterReset(reply)).toEqual(shown);
  });
});

describe("folderPlaceholder", () => {
  it.each([
    ["", "C:/Users/<you>/.ostravane"],
    ["/home/u/.ostravane", "/home/u/.ostravane"],
  ])("for %j is %j", (folder, placeholder) => {
    expect(folderPlaceholder(folder)).toBe(placeholder);
  });
});

describe("fileNameLine", () => {
  it.each([
    ["ostravane.db", "", "File name is fixed to ostravane.db; leave empty to use default folder: (loading...)"],
    ["ostravane.db", "/h/.ostravane", "File name is fixed to ostravane.db; leave empty to use default folder: /h/.ostravane"],
  ])("for %s in %j", (fileName, folder, line) => {
    expect(fileNameLine(fileName, folder)).toBe(line);
  });
});
