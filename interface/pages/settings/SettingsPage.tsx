import { useCallback, useEffect, useState } from "react";
import { AppShell } from "../../components/shell";
import type { AppMenubarProps } from "../../components/shell";
import { getDbSettings, setDbPath } from "../../lib/bridge";
import { errorText } from "../../lib/core";
import {
  DEFAULT_DATABASE_FILE_NAME,
  ROTATION_OPTIONS,
  afterReset,
  afterSave,
  fileNameLine,
  folderArgument,
  folderFieldsFromView,
  folderPlaceholder,
  readRotationChoice,
  saveRotationChoice,
} from "./settingsFields";
import type { RotationChoice } from "./settingsFields";

const MENUBAR_PROPS: AppMenubarProps = {
  onNew: () => window.location.reload(),
  onImport: null,
  onImportOdb: null,
  onExportIdf: null,
  onExportOdb: null,
  onExportCleanedEcxml: null,
  onExportEcxml: null,
  onExportExcel: null,
};

const BUTTON =
  "rounded-md border border-border px-3 py-1 text-sm hover:bg-accent disabled:pointer-events-none disabled:opacity-50";
const FIELD = "w-full rounded-md border border-border bg-background px-2 py-1 text-sm disabled:opacity-50";

function browserStorage(): Storage | null {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

/** "/settings": the database folder (kept by the native side) and the ODB++ rotation preference (browser storage). */
export function SettingsPage() {
  const [folderInput, setFolderInput] = useState("");
  const [defaultFolder, setDefaultFolder] = useState("");
  const [fileName, setFileName] = useState(DEFAULT_DATABASE_FILE_NAME);
  const [loading, setLoading] = useState(true);
  const [saving, setSaving] = useState(false);
  const [folderNotice, setFolderNotice] = useState("");
  const [folderError, setFolderError] = useState("");

  const [rotation, setRotation] = useState<RotationChoice>(() => readRotationChoice(browserStorage()));
  const [rotationSaving, setRotationSaving] = useState(false);
  const [rotationNotice, setRotationNotice] = useState("");
  const [rotationError, setRotationError] = useState("");

  const load = useCallback(async () => {
    setLoading(true);
    setFolderNotice("");
    setFolderError("");
    try {
      const fields = folderFieldsFromView(await getDbSettings());
      setFolderInput(fields.folderInput);
      setDefaultFolder(fields.defaultFolder);
      setFileName(fields.fileName);
    } catch (error) {
      setFolderError(`Load failed: ${errorText(error)}`);
    } finally {
      setLoading(false);
    }
  }, []);

  useEffect(() => {
    void load();
  }, [load]);

  const save = async () => {
    const typed = folderInput;
    setSaving(true);
    setFolderNotice("");
    setFolderError("");
    try {
      const next = afterSave(await setDbPath(folderArgument(typed)), typed);
      setFolderInput(next.folderInput);
      setFolderNotice(next.notice);
    } catch (error) {
      setFolderError(`Save failed: ${errorText(error)}`);
    } finally {
      setSaving(false);
    }
  };

  const reset = async () => {
    setFolderInput("");
    setSaving(true);
    setFolderNotice("");
    setFolderError("");
    try {
      const next = afterReset(await setDbPath(null));
      setFolderInput(next.folderInput);
      setFolderNotice(next.notice);
    } catch (error) {
      setFolderError(`Reset failed: ${errorText(error)}`);
    } finally {
      setSaving(false);
    }
  };

  const saveRotation = () => {
    setRotationNotice("");
    setRotationError("");
    setRotationSaving(true);
    const outcome = saveRotationChoice(browserStorage(), rotation);
    if (outcome.ok) setRotationNotice(outcome.notice);
    else setRotationError(outcome.error);
    setRotationSaving(false);
  };

  const folderBusy = loading || saving;

  return (
    <AppShell menubarProps={MENUBAR_PROPS} contentClassName="overflow-auto">
      <div className="mx-auto flex max-w-3xl flex-col gap-4 p-6">
        <h1 className="text-xl font-semibold">Settings</h1>

        <section className="flex flex-col gap-2">
          <label htmlFor="settings-db-folder" className="text-sm font-medium">
            Database folder path
          </label>
          <input
            id="settings-db-folder"
            type="text"
            className={FIELD}
            value={folderInput}
            placeholder={folderPlaceholder(defaultFolder)}
            disabled={folderBusy}
            onChange={(event) => setFolderInput(event.target.value)}
          />
          <p className="text-xs text-muted-foreground">{fileNameLine(fileName, defaultFolder)}</p>
          <div className="flex flex-wrap gap-2">
            <button type="button" className={BUTTON} disabled={folderBusy} onClick={() => void save()}>
              {saving ? "Saving..." : "Save"}
            </button>
            <button type="button" className={BUTTON} disabled={folderBusy} onClick={() => void reset()}>
              Reset to Default
            </button>
            <button type="button" className={BUTTON} disabled={folderBusy} onClick={() => void load()}>
              Refresh
            </button>
          </div>
          <SectionMessages notice={folderNotice} error={folderError} />
        </section>

        <hr className="border-border" />

        <section className="flex flex-col gap-2">
          <label htmlFor="settings-odb-rotation" className="text-sm font-medium">
            ODB rotation strategy
          </label>
          <select
            id="settings-odb-rotation"
            className={FIELD}
            value={rotation}
            onChange={(event) => setRotation(event.target.value as RotationChoice)}
          >
            {ROTATION_OPTIONS.map((option) => (
              <option key={option.choice} value={option.choice}>
                {option.label}
              </option>
            ))}
          </select>
          <p className="text-xs text-muted-foreground">Controls ODB component angle compatibility during import.</p>
          <div>
            <button type="button" className={BUTTON} disabled={rotationSaving} onClick={saveRotation}>
              {rotationSaving ? "Saving..." : "Save Rotation Setting"}
            </button>
          </div>
          <SectionMessages notice={rotationNotice} error={rotationError} />
        </section>
      </div>
    </AppShell>
  );
}

/** A section's outcome line: its notice in green, or its error in red. */
function SectionMessages({ notice, error }: { notice: string | null | undefined; error: string | null | undefined }) {
  return (
    <>
      {notice && (
        <p className="text-sm text-green-600" role="status">
          {notice}
        </p>
      )}
      {error && (
        <p className="text-sm text-red-600" role="alert">
          {error}
        </p>
      )}
    </>
  );
}
