// The two halves of a path at its last separator, a backslash counting as "/" (project
// paths may come from either platform): every file name and folder taken from a path is
// cut here.

/** The text after the last path separator; the whole text when it has none. */
export function basename(path: string): string {
  const cut = Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\"));
  return cut < 0 ? path : path.slice(cut + 1);
}

/**
 * The folder holding a path: trailing separators dropped, then the text before the last
 * separator; none when no separator remains or only the first character is one (a file at
 * the root names no folder to open or start from).
 */
export function folderOfPath(path: string): string | null {
  const trimmed = path.replace(/[\\/]+$/, "");
  const cut = trimmed.length - basename(trimmed).length - 1;
  return cut > 0 ? trimmed.slice(0, cut) : null;
}
