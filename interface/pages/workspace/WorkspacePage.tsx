import { useCallback, useEffect, useState } from "react";
import { useNavigate } from "react-router";
import { AppShell } from "../../components/shell";
import type { AppMenubarProps } from "../../components/shell";
import {
  copyFile,
  deleteFile,
  getDbSettings,
  moveFile,
  pathExists,
  removeWorkspaceProject,
  setActiveProjectPath,
  touchWorkspaceProject,
  updateWorkspaceProjectMetadata,
} from "../../lib/bridge";
import type { WorkspaceProjectEntry } from "../../lib/bridge";
import { basename, errorText } from "../../lib/core";
import { WorkspaceDeleteDialog } from "./WorkspaceDeleteDialog";
import type { PendingDelete } from "./WorkspaceDeleteDialog";
import { WorkspaceMetadataEditor } from "./WorkspaceMetadataEditor";
import type { MetadataFields } from "./WorkspaceMetadataEditor";
import { WorkspaceProjectRow } from "./WorkspaceProjectRow";
import {
  displayPath,
  fileNameProblem,
  parseTags,
  projectFileName,
  samePath,
  siblingPath,
  suggestedDuplicateName,
} from "./workspacePaths";

const EMPTY_FIELDS: MetadataFields = { sourceFormat: "", tags: "", notes: "" };

const MENUBAR_PROPS: AppMenubarProps = {
  onNew: () => window.location.reload(),
  onImport: null,
  onImportOdb: null,
  onOpenProject: null,
  onSaveProject: null,
  onExportIdf: null,
  onExportOdb: null,
  onExportCleanedEcxml: null,
  onExportEcxml: null,
  onExportStepSolid: null,
  onExportExcel: null,
};

const BAR_BUTTON =
  "rounded-md border border-border px-3 py-1 text-sm hover:bg-accent disabled:pointer-events-none disabled:opacity-50";

/** Where a typed name would put the file, or why it cannot. */
type Destination = { path: string } | { problem: string } | null;

async function chooseDestination(path: string, answer: string | null, unchangedName?: string): Promise<Destination> {
  if (answer === null || answer === "") return null;
  const typed = answer.trim();
  if (typed === "") return null;
  const problem = fileNameProblem(typed);
  if (problem) return { problem };
  const name = projectFileName(typed);
  if (name === "" || name === unchangedName) return null;
  const destination = siblingPath(path, name);
  // Another project's file is never replaced: the user picks another name.
  if (await pathExists(destination)) return { problem: `"${displayPath(destination)}" already exists` };
  return { path: destination };
}

/** The workspace index: open, describe, duplicate, rename and delete known projects. */
export function WorkspacePage() {
  const navigate = useNavigate();
  const [projects, setProjects] = useState<WorkspaceProjectEntry[]>([]);
  const [loading, setLoading] = useState(true);
  const [message, setMessage] = useState("");
  const [activePath, setActivePath] = useState<string | null>(null);
  const [editingPath, setEditingPath] = useState<string | null>(null);
  const [fields, setFields] = useState<MetadataFields>(EMPTY_FIELDS);
  const [selection, setSelection] = useState<string[]>([]);
  const [busy, setBusy] = useState(false);
  const [pendingDelete, setPendingDelete] = useState<PendingDelete | null>(null);
  const [deleting, setDeleting] = useState(false);

  const load = useCallback(async () => {
    setLoading(true);
    setMessage("");
    try {
      const view = await getDbSettings();
      setProjects(view.workspaceProjects ?? []);
      setActivePath(view.activeProjectPath ?? null);
    } catch (error) {
      setMessage("Failed to load workspace projects: " + errorText(error));
    } finally {
      setLoading(false);
    }
  }, []);

  useEffect(() => {
    void load();
  }, [load]);

  // Rows that left the list leave the selection too.
  useEffect(() => {
    setSelection((current) => {
      const kept = current.filter((path) => projects.some((project) => samePath(project.path, path)));
      return kept.length === current.length ? current : kept;
    });
  }, [projects]);

  const isSelected = (path: string) => selection.some((selected) => samePath(selected, path));
  const allSelected = projects.length > 0 && projects.every((project) => isSelected(project.path));

  const toggleSelected = (path: string, selected: boolean) => {
    setSelection((current) =>
      selected
        ? current.some((item) => samePath(item, path))
          ? current
          : [...current, path]
        : current.filter((item) => !samePath(item, path)),
    );
  };

  const openProject = async (project: WorkspaceProjectEntry) => {
    setMessage("");
    try {
      if (!(await pathExists(project.path))) {
        await removeWorkspaceProject(project.path);
        if (samePath(activePath, project.path)) {
          await setActiveProjectPath(null);
          setActivePath(null);
        }
        await load();
        setMessage("Project file no longer exists and was removed from the workspace index.");
        return;
      }
      navigate("/?project=" + encodeURIComponent(project.path));
    } catch (error) {
      setMessage("Failed to open project: " + errorText(error));
    }
  };

  const editMetadata = (project: WorkspaceProjectEntry) => {
    setEditingPath(project.path);
    setFields({
      sourceFormat: project.sourceFormat ?? "",
      tags: project.tags.join(", "),
      notes: project.notes ?? "",
    });
  };

  const saveMetadata = async () => {
    if (editingPath === null) return;
    try {
      const list = await updateWorkspaceProjectMetadata(
        editingPath,
        fields.sourceFormat === "" ? null : fields.sourceFormat,
        fields.notes === "" ? null : fields.notes,
        parseTags(fields.tags),
      );
      setProjects(list);
      setEditingPath(null);
    } catch (error) {
      setMessage("Failed to save metadata: " + errorText(error));
    }
  };

  const duplicateProject = async (project: WorkspaceProjectEntry) => {
    const failure = "Failed to duplicate project: ";
    try {
      const answer = window.prompt("Duplicate as", suggestedDuplicateName(project.path));
      const destination = await chooseDestination(project.path, answer);
      if (destination === null) return;
      if ("problem" in destination) {
        setMessage(failure + destination.problem);
        return;
      }
      await copyFile(project.path, destination.path);
      setProjects(await touchWorkspaceProject(destination.path, "saved"));
    } catch (error) {
      setMessage(failure + errorText(error));
    }
  };

  const renameProject = async (project: WorkspaceProjectEntry) => {
    const failure = "Failed to rename project: ";
    try {
      const base = basename(project.path);
      const answer = window.prompt("Rename project file", base);
      const destination = await chooseDestination(project.path, answer, base);
      if (destination === null) return;
      if ("problem" in destination) {
        setMessage(failure + destination.problem);
        return;
      }
      await moveFile(project.path, destination.path);
      await removeWorkspaceProject(project.path);
      setProjects(await touchWorkspaceProject(destination.path, "saved"));
      if (samePath(activePath, project.path)) setActivePath(await setActiveProjectPath(destination.path));
    } catch (error) {
      setMessage(failure + errorText(error));
    }
  };

  const askDeleteOne = async (project: WorkspaceProjectEntry) => {
    try {
      const exists = await pathExists(project.path);
      setPendingDelete({ kind: "single", path: project.path, exists, name: project.name });
    } catch (error) {
      setMessage("Failed to delete project file: " + errorText(error));
    }
  };

  const deleteOne = async (pending: Extract<PendingDelete, { kind: "single" }>) => {
    try {
      if (pending.exists) await deleteFile(pending.path);
      setProjects(await removeWorkspaceProject(pending.path));
      setSelection((current) => current.filter((path) => !samePath(path, pending.path)));
      if (samePath(activePath, pending.path)) {
        await setActiveProjectPath(null);
        setActivePath(null);
      }
    } catch (error) {
      setMessage("Failed to delete project file: " + errorText(error));
    }
  };

  const deleteSelected = async (paths: string[]) => {
    setBusy(true);
    setMessage("");
    let remembered = activePath;
    const failures: string[] = [];
    for (const path of paths) {
      try {
        if (await pathExists(path)) await deleteFile(path);
        await removeWorkspaceProject(path);
        if (samePath(remembered, path)) remembered = null;
      } catch {
        failures.push(path);
      }
    }
    let activeFailure: string | null = null;
    try {
      if (remembered !== activePath) setActivePath(await setActiveProjectPath(remembered));
    } catch (error) {
      activeFailure = errorText(error);
    }
    setSelection([]);
    await load();
    if (failures.length > 0) setMessage(`Failed to delete ${failures.length} project(s).`);
    else if (activeFailure !== null) setMessage("Failed to clear the active project: " + activeFailure);
    setBusy(false);
  };

  const confirmDelete = async () => {
    const pending = pendingDelete;
    if (pending === null) return;
    setDeleting(true);
    try {
      if (pending.kind === "single") await deleteOne(pending);
      else await deleteSelected(pending.paths);
    } finally {
      setDeleting(false);
      setPendingDelete(null);
    }
  };

  return (
    <AppShell menubarProps={MENUBAR_PROPS} contentClassName="overflow-auto">
      <div className="mx-auto flex max-w-5xl flex-col gap-4 p-6">
        <div className="flex items-center justify-between">
          <h1 className="text-xl font-semibold">Workspace Projects</h1>
          <button type="button" className={BAR_BUTTON} disabled={loading || busy} onClick={() => void load()}>
            Refresh
          </button>
        </div>

        {message && (
          <p className="text-sm text-red-600" role="alert">
            {message}
          </p>
        )}

        {projects.length > 0 && (
          <div className="flex flex-wrap items-center gap-3 text-sm">
            <label className="flex items-center gap-2">
              <input
                type="checkbox"
                checked={allSelected}
                disabled={loading || busy}
                onChange={(event) => setSelection(event.target.checked ? projects.map((project) => project.path) : [])}
              />
              Select All
            </label>
            <span>{`${selection.length} selected`}</span>
            <button
              type="button"
              className={BAR_BUTTON}
              disabled={selection.length === 0 || loading || busy || deleting}
              onClick={() => setPendingDelete({ kind: "bulk", paths: [...selection] })}
            >
              Delete Selected
            </button>
            <button
              type="button"
              className={BAR_BUTTON}
              disabled={selection.length === 0 || loading || busy}
              onClick={() => setSelection([])}
            >
              Clear Selection
            </button>
          </div>
        )}

        {editingPath !== null && (
          <WorkspaceMetadataEditor
            path={editingPath}
            fields={fields}
            onChange={setFields}
            onSave={() => void saveMetadata()}
            onCancel={() => setEditingPath(null)}
          />
        )}

        {loading ? (
          <p className="text-sm text-muted-foreground">Loading...</p>
        ) : projects.length === 0 ? (
          <p className="text-sm text-muted-foreground">No workspace projects yet.</p>
        ) : (
          <ul className="flex flex-col gap-2">
            {projects.map((project) => (
              <WorkspaceProjectRow
                key={project.path}
                project={project}
                selected={isSelected(project.path)}
                busy={busy}
                deleting={deleting}
                onToggleSelected={(selected) => toggleSelected(project.path, selected)}
                onOpen={() => void openProject(project)}
                onMetadata={() => editMetadata(project)}
                onDuplicate={() => void duplicateProject(project)}
                onRename={() => void renameProject(project)}
                onDelete={() => void askDeleteOne(project)}
              />
            ))}
          </ul>
        )}
      </div>

      <WorkspaceDeleteDialog
        pending={pendingDelete}
        projects={projects}
        busy={busy}
        deleting={deleting}
        onCancel={() => setPendingDelete(null)}
        onConfirm={() => void confirmDelete()}
      />
    </AppShell>
  );
}
