// Archive entries made from texts or from a product folder of the fixtures, for the reader tests.
import { readdirSync, readFileSync, statSync } from "node:fs";
import { basename, join } from "node:path";
import { encodeText, type ArchiveEntry } from "../../lib/archive/archiveEntry";

export function entriesOf(files: Record<string, string>): ArchiveEntry[] {
  return Object.entries(files).map(([path, text]) => ({ path, data: encodeText(text) }));
}

/** Every file below `folder`, in path order, as entries under the top folder `top` (the folder's own name). */
export function entriesOfFolder(folder: string, top = basename(folder)): ArchiveEntry[] {
  const entries: ArchiveEntry[] = [];
  const walk = (dir: string, prefix: string) => {
    for (const name of readdirSync(dir).sort()) {
      const path = join(dir, name);
      if (statSync(path).isDirectory()) walk(path, `${prefix}${name}/`);
      else entries.push({ path: `${prefix}${name}`, data: new Uint8Array(readFileSync(path)) });
    }
  };
  walk(folder, top === "" ? "" : `${top}/`);
  return entries;
}
