/**
 * The text after the last path separator, a backslash counting as "/" (project
 * paths may come from either platform); the whole text when it has none.
 */
export function basename(path: string): string {
  const cut = Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\"));
  return cut < 0 ? path : path.slice(cut + 1);
}
