// The parts one match has replaced, by part key. A first match of a large board replaces a
// part under nearly every key; a Map of all those keys was a large share of the memory and
// time of that match. Most keys are instead held in the slot of their part's number, which the
// match has already looked up: a board seldom has two part keys with one part number.

export class ReplacedParts<T> {
  private readonly slotCount: number;
  /** Made on the first replacement, so a match that replaces nothing allocates nothing. */
  private slotKeys: (string | undefined)[] | null = null;
  private slotValues: (T | undefined)[] | null = null;
  /** Keys whose part has no number slot, or whose slot another key holds. */
  private readonly others = new Map<string, T>();
  private count = 0;

  /** `slotCount` is the number of part-number slots; slot -1 stands for none. */
  constructor(slotCount: number) {
    this.slotCount = slotCount;
  }

  /** How many keys have a replacement. */
  get size(): number {
    return this.count;
  }

  /** The replacement under `key`, whose part has the number slot `slot`. */
  get(key: string, slot: number): T | undefined {
    if (slot >= 0 && this.slotKeys !== null && this.slotKeys[slot] === key) return this.slotValues![slot];
    return this.others.size === 0 ? undefined : this.others.get(key);
  }

  /** Sets the replacement under `key`; a key must be given with the same slot each time. */
  set(key: string, slot: number, value: T): void {
    if (slot >= 0) {
      if (this.slotKeys === null) {
        this.slotKeys = new Array<string | undefined>(this.slotCount);
        this.slotValues = new Array<T | undefined>(this.slotCount);
      }
      const held = this.slotKeys[slot];
      if (held === undefined || held === key) {
        if (held === undefined) this.count++;
        this.slotKeys[slot] = key;
        this.slotValues![slot] = value;
        return;
      }
    }
    if (!this.others.has(key)) this.count++;
    this.others.set(key, value);
  }
}
