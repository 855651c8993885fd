// The library database answers with SQLite's own text when another program holds it
// locked; the pages tell that apart from other failures, say it, and ask again.

/** SQLite's texts for a database locked by another connection (busy, locked table or schema). */
const BUSY_TEXTS = ["database is locked", "database table is locked", "database schema is locked"];

/** True when a library command's error text says the database is locked by someone else. */
export function isLibraryBusyText(text: string): boolean {
  const lower = text.toLowerCase();
  return BUSY_TEXTS.some((busy) => lower.includes(busy));
}
