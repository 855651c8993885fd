import { describe, expect, it } from "vitest";
import { LruCache } from "./lruCache";

describe("LruCache", () => {
  it("drops the least recently used entry beyond its entry bound", () => {
    const dropped: string[] = [];
    const cache = new LruCache<string, string>(2, Infinity, () => 1, (value) => dropped.push(value));
    cache.set("a", "A");
    cache.set("b", "B");
    cache.get("a");
    cache.set("c", "C");
    expect([cache.has("a"), cache.has("b"), cache.has("c")]).toEqual([true, false, true]);
    expect(dropped).toEqual(["B"]);
  });

  it("drops entries until the total weight fits, keeping the newest", () => {
    const cache = new LruCache<string, number>(10, 100, (value) => value);
    cache.set("a", 40);
    cache.set("b", 40);
    cache.set("c", 40);
    expect(cache.size).toBe(2);
    expect(cache.weight).toBe(80);
    cache.set("huge", 500);
    expect(cache.size).toBe(1);
    expect(cache.get("huge")).toBe(500);
  });

  it("replaces a value under the same key and counts its weight once", () => {
    const cache = new LruCache<string, number>(10, 100, (value) => value);
    cache.set("a", 10);
    cache.set("a", 20);
    expect(cache.size).toBe(1);
    expect(cache.weight).toBe(20);
    cache.clear();
    expect([cache.size, cache.weight, cache.get("a")]).toEqual([0, 0, undefined]);
  });
});
