import { openPath } from "../../lib/bridge";
import { SMALL_BUTTON } from "./libraryStyles";
import { folderOfPath } from "../../lib/core/basename";
import { openSaved } from "../../components/shell/downloadNotice";

const open = (path: string, what: "file" | "folder") => openSaved(path, what, openPath);

/** The buttons of a "file written" notice: open the file, open its folder. */
export function FileSavedActions({ path }: { path: string }) {
  const folder = folderOfPath(path);
  return (
    <span className="mt-1 flex gap-2">
      <button type="button" className={SMALL_BUTTON} onClick={() => open(path, "file")}>
        Open File
      </button>
      <button type="button" className={SMALL_BUTTON} disabled={folder === null} onClick={() => folder && open(folder, "folder")}>
        Open Folder
      </button>
    </span>
  );
}
