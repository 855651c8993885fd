import { displayPath } from "./workspacePaths";

export interface MetadataFields {
  sourceFormat: string;
  tags: string;
  notes: string;
}

export interface WorkspaceMetadataEditorProps {
  path: string;
  fields: MetadataFields;
  onChange: (fields: MetadataFields) => void;
  onSave: () => void;
  onCancel: () => void;
}

const INPUT = "w-full rounded-md border border-border bg-background px-2 py-1 text-sm";

/** The editor of one entry's source format, tags and notes. */
export function WorkspaceMetadataEditor({ path, fields, onChange, onSave, onCancel }: WorkspaceMetadataEditorProps) {
  return (
    <section className="flex flex-col gap-2 rounded-md border border-border p-3" aria-label="Edit Workspace Metadata">
      <h2 className="text-sm font-semibold">Edit Workspace Metadata</h2>
      <div className="truncate text-xs text-muted-foreground">{displayPath(path)}</div>
      <label className="flex flex-col gap-1 text-xs">
        Source format
        <input
          className={INPUT}
          placeholder="idf / odb / unknown"
          value={fields.sourceFormat}
          onChange={(event) => onChange({ ...fields, sourceFormat: event.target.value })}
        />
      </label>
      <label className="flex flex-col gap-1 text-xs">
        Tags (comma separated)
        <input
          className={INPUT}
          placeholder="critical, power, cpu"
          value={fields.tags}
          onChange={(event) => onChange({ ...fields, tags: event.target.value })}
        />
      </label>
      <label className="flex flex-col gap-1 text-xs">
        Notes
        <textarea
          className={INPUT}
          placeholder="Project note"
          rows={3}
          value={fields.notes}
          onChange={(event) => onChange({ ...fields, notes: event.target.value })}
        />
      </label>
      <div className="flex gap-2">
        <button
          type="button"
          className="rounded-md bg-primary px-3 py-1 text-sm text-primary-foreground hover:opacity-90"
          onClick={onSave}
        >
          Save Metadata
        </button>
        <button type="button" className="rounded-md border border-border px-3 py-1 text-sm hover:bg-accent" onClick={onCancel}>
          Cancel
        </button>
      </div>
    </section>
  );
}
