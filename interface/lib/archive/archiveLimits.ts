// Caps on what one archive may expand to. An archive is read whole into memory, so a
// crafted one (a zip bomb, millions of empty entries) must be refused before it exhausts it.

export interface ArchiveLimits {
  /** Sum of the uncompressed bytes of every entry (for a tar: of the decompressed tar). */
  maxTotalBytes: number;
  maxEntries: number;
}

export const DEFAULT_ARCHIVE_LIMITS: Readonly<ArchiveLimits> = Object.freeze({
  maxTotalBytes: 1024 * 1024 * 1024,
  maxEntries: 200_000,
});

export function resolveArchiveLimits(limits?: Partial<ArchiveLimits> | null): ArchiveLimits {
  return { ...DEFAULT_ARCHIVE_LIMITS, ...(limits ?? {}) };
}

/** A refusal by the limits (as opposed to a broken archive): too many bytes or too many entries. */
export class ArchiveLimitError extends Error {
  constructor(
    readonly kind: "bytes" | "entries",
    message: string,
  ) {
    super(message);
  }
}

export function tooLargeMessage(limits: ArchiveLimits): string {
  return `Archive is too large: it expands to more than ${limits.maxTotalBytes.toLocaleString()} bytes.`;
}

/**
 * A gzip stream's last four bytes declare what its last member inflates to (modulo 2^32, so
 * never more than it does); a cut or damaged stream ends in other bytes, hence both words.
 */
export function declaredTooLargeMessage(declared: number, limits: ArchiveLimits): string {
  return `Archive is too large or damaged: its gzip stream declares ${declared.toLocaleString()} bytes, more than the ${limits.maxTotalBytes.toLocaleString()} that can be read.`;
}

/** A gzip stream of one member that inflates to more than its trailer declares. */
export function holdsMoreThanDeclaredMessage(declared: number): string {
  return `Archive is too large or damaged: its gzip stream declares ${declared.toLocaleString()} bytes and holds more.`;
}

export function tooManyEntriesMessage(limits: ArchiveLimits): string {
  return `Archive has too many entries: more than ${limits.maxEntries.toLocaleString()}.`;
}

/** Counts bytes as they are produced and fails once the cap is passed. */
export class ByteBudget {
  private used = 0;
  constructor(private readonly limits: ArchiveLimits) {}

  get total(): number {
    return this.used;
  }

  /** Reserves `n` more bytes; throws the "too large" message past the cap. */
  take(n: number): void {
    this.used += n;
    if (this.used > this.limits.maxTotalBytes) throw new ArchiveLimitError("bytes", tooLargeMessage(this.limits));
  }
}
