import { describe, expect, it } from "vitest";
import { LAST_SAVE_DIR_KEY, LEGACY_LAST_SAVE_DIR_KEY, readLastSaveDir, rememberSaveDir } from "./saveFolder";

function memoryStorage(entries: Record<string, string> = {}) {
  const map = new Map(Object.entries(entries));
  return {
    map,
    getItem: (key: string) => map.get(key) ?? null,
    setItem: (key: string, value: string) => void map.set(key, value),
    removeItem: (key: string) => void map.delete(key),
  };
}

describe("readLastSaveDir", () => {
  it.each([
    [{ [LAST_SAVE_DIR_KEY]: "/new", [LEGACY_LAST_SAVE_DIR_KEY]: "/old" }, "/new"],
    [{ [LEGACY_LAST_SAVE_DIR_KEY]: "/old" }, "/old"],
    [{ [LAST_SAVE_DIR_KEY]: "" }, null],
    [{}, null],
  ])("reads %o as %j", (entries, expected) => {
    expect(readLastSaveDir(memoryStorage(entries))).toBe(expected);
  });

  it("reads nothing from storage that throws", () => {
    const broken = { getItem: () => { throw new Error("denied"); }, setItem: () => {}, removeItem: () => {} };
    expect(readLastSaveDir(broken)).toBeNull();
  });
});

describe("rememberSaveDir", () => {
  it("offers a folder under the older key once: after a save only the new key remains", () => {
    const storage = memoryStorage({ [LEGACY_LAST_SAVE_DIR_KEY]: "/old" });
    expect(readLastSaveDir(storage)).toBe("/old");
    rememberSaveDir(storage, "/old/pcb-preview.png");
    expect(Object.fromEntries(storage.map)).toEqual({ [LAST_SAVE_DIR_KEY]: "/old" });
    rememberSaveDir(storage, "/elsewhere/x.png");
    expect(readLastSaveDir(storage)).toBe("/elsewhere");
  });

  it("keeps the stored folder when the path has none", () => {
    const storage = memoryStorage({ [LAST_SAVE_DIR_KEY]: "/kept" });
    rememberSaveDir(storage, "x.png");
    expect(readLastSaveDir(storage)).toBe("/kept");
  });
});
