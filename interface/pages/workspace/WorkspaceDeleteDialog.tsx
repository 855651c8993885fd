import * as Dialog from "@radix-ui/react-dialog";
import type { WorkspaceProjectEntry } from "../../lib/bridge";
import { basename } from "../../lib/core";
import { bulkDeleteDescription, displayPath, samePath } from "./workspacePaths";

export type PendingDelete =
  | { kind: "single"; path: string; exists: boolean; name: string }
  | { kind: "bulk"; paths: string[] };

export interface WorkspaceDeleteDialogProps {
  pending: PendingDelete | null;
  projects: WorkspaceProjectEntry[];
  busy: boolean;
  deleting: boolean;
  onCancel: () => void;
  onConfirm: () => void;
}

function texts(pending: PendingDelete): { title: string; description: string } {
  if (pending.kind === "bulk") {
    return { title: "Delete selected projects?", description: bulkDeleteDescription(pending.paths.length) };
  }
  if (pending.exists) {
    return {
      title: "Delete project file?",
      description: "This will permanently delete the project file from disk and remove it from the workspace index.",
    };
  }
  return {
    title: "Remove stale workspace entry?",
    description: "The project file is already missing. Remove its stale workspace entry?",
  };
}

/** The one confirmation before files or entries go: no outside click closes it, nothing does while it runs. */
export function WorkspaceDeleteDialog({ pending, projects, busy, deleting, onCancel, onConfirm }: WorkspaceDeleteDialogProps) {
  const locked = busy || deleting;
  const keepOpen = (event: Event) => event.preventDefault();
  const { title, description } = pending ? texts(pending) : { title: "", description: "" };
  const listed =
    pending?.kind === "bulk"
      ? pending.paths.map((path) => ({
          path,
          name: projects.find((project) => samePath(project.path, path))?.name ?? basename(path),
        }))
      : pending
        ? [{ path: pending.path, name: pending.name }]
        : [];

  return (
    <Dialog.Root
      open={pending !== null}
      onOpenChange={(open) => {
        if (!open && !locked) onCancel();
      }}
    >
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 z-50 bg-black/50" />
        <Dialog.Content
          role="alertdialog"
          className="fixed top-1/2 left-1/2 z-50 grid w-[calc(100%-2rem)] max-w-[480px] -translate-x-1/2 -translate-y-1/2 gap-4 rounded-[var(--radius)] border border-border bg-background p-6 shadow-lg"
          onPointerDownOutside={keepOpen}
          onInteractOutside={keepOpen}
          onEscapeKeyDown={(event) => {
            if (locked) event.preventDefault();
          }}
        >
          <Dialog.Title className="text-lg font-semibold">{title}</Dialog.Title>
          <Dialog.Description className="text-sm text-muted-foreground">{description}</Dialog.Description>
          <ul className="max-h-48 overflow-auto text-xs">
            {listed.map((item) => (
              <li key={item.path} className="py-1">
                <div className="font-medium">{item.name}</div>
                <div className="text-muted-foreground">{displayPath(item.path)}</div>
              </li>
            ))}
          </ul>
          <div className="flex justify-end gap-2">
            <button
              type="button"
              className="rounded-md border border-border px-4 py-2 text-sm hover:bg-accent disabled:opacity-50"
              disabled={locked}
              onClick={onCancel}
            >
              Cancel
            </button>
            <button
              type="button"
              className="rounded-md bg-red-600 px-4 py-2 text-sm text-white hover:opacity-90 disabled:opacity-50"
              disabled={locked}
              onClick={onConfirm}
            >
              Delete
            </button>
          </div>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
