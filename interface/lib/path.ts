/** The last component of a path, with "/" and "\" both taken as separators. */
export function basename(path: string): string {
  const parts = path.split(/[\\/]+/).filter((part) => part.length > 0);
  return parts.length > 0 ? parts[parts.length - 1] : "";
}
