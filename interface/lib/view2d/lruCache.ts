// A least-recently-used map bounded by entry count and by a total weight (for bitmaps:
// their pixel count), so that no sequence of lookups grows it without limit.

export class LruCache<K, V> {
  private readonly entries = new Map<K, { value: V; weight: number }>();
  private totalWeight = 0;

  constructor(
    readonly maxEntries: number,
    readonly maxWeight: number,
    private readonly weigh: (value: V) => number = () => 1,
    private readonly onEvict: (value: V) => void = () => {},
  ) {}

  get size(): number {
    return this.entries.size;
  }

  get weight(): number {
    return this.totalWeight;
  }

  /** The value under `key`, which becomes the most recently used; undefined when absent. */
  get(key: K): V | undefined {
    const entry = this.entries.get(key);
    if (!entry) return undefined;
    this.entries.delete(key);
    this.entries.set(key, entry);
    return entry.value;
  }

  has(key: K): boolean {
    return this.entries.has(key);
  }

  /** Stores a value as the most recently used and drops the least recently used ones beyond the bounds. */
  set(key: K, value: V): void {
    const old = this.entries.get(key);
    if (old) {
      this.entries.delete(key);
      this.totalWeight -= old.weight;
      if (old.value !== value) this.onEvict(old.value);
    }
    const weight = Math.max(0, this.weigh(value));
    this.entries.set(key, { value, weight });
    this.totalWeight += weight;
    while (this.entries.size > 1 && (this.entries.size > this.maxEntries || this.totalWeight > this.maxWeight)) {
      const oldestKey = this.entries.keys().next().value as K;
      const oldest = this.entries.get(oldestKey)!;
      this.entries.delete(oldestKey);
      this.totalWeight -= oldest.weight;
      this.onEvict(oldest.value);
    }
  }

  clear(): void {
    for (const entry of this.entries.values()) this.onEvict(entry.value);
    this.entries.clear();
    this.totalWeight = 0;
  }
}
