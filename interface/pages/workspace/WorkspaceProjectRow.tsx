import type { WorkspaceProjectEntry } from "../../lib/bridge";
import { displayPath } from "./workspacePaths";

export interface WorkspaceProjectRowProps {
  project: WorkspaceProjectEntry;
  selected: boolean;
  busy: boolean;
  deleting: boolean;
  onToggleSelected: (selected: boolean) => void;
  onOpen: () => void;
  onMetadata: () => void;
  onDuplicate: () => void;
  onRename: () => void;
  onDelete: () => void;
}

const ROW_BUTTON =
  "rounded-md border border-border px-2 py-1 text-xs hover:bg-accent disabled:pointer-events-none disabled:opacity-50";

/** One project of the index: its name, path, facts and actions. */
export function WorkspaceProjectRow({
  project,
  selected,
  busy,
  deleting,
  onToggleSelected,
  onOpen,
  onMetadata,
  onDuplicate,
  onRename,
  onDelete,
}: WorkspaceProjectRowProps) {
  const shownPath = displayPath(project.path);
  const tags = project.tags.length > 0 ? project.tags.join(", ") : "-";
  return (
    <li className="flex items-start gap-3 rounded-md border border-border p-3" data-testid="workspace-row">
      <input
        type="checkbox"
        className="mt-1"
        aria-label={`Select ${project.name}`}
        checked={selected}
        disabled={busy}
        onChange={(event) => onToggleSelected(event.target.checked)}
      />
      <div className="min-w-0 flex-1">
        <div className="truncate font-medium">{project.name}</div>
        <div className="truncate text-xs text-muted-foreground" title={shownPath}>
          {shownPath}
        </div>
        <div className="text-xs text-muted-foreground">
          {`Source: ${project.sourceFormat || "-"} | Tags: ${tags}`}
        </div>
        {project.notes ? <div className="text-xs">{`Notes: ${project.notes}`}</div> : null}
      </div>
      <div className="flex shrink-0 flex-wrap gap-1">
        <button type="button" className={ROW_BUTTON} disabled={busy} onClick={onOpen}>
          Open
        </button>
        <button type="button" className={ROW_BUTTON} disabled={busy} onClick={onMetadata}>
          Metadata
        </button>
        <button type="button" className={ROW_BUTTON} disabled={busy} onClick={onDuplicate}>
          Duplicate
        </button>
        <button type="button" className={ROW_BUTTON} disabled={busy} onClick={onRename}>
          Rename
        </button>
        <button
          type="button"
          className={`${ROW_BUTTON} text-red-600`}
          disabled={busy || deleting}
          onClick={onDelete}
        >
          Delete
        </button>
      </div>
    </li>
  );
}
