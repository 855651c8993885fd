import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { LoadedOvproj, ProjectPayload } from "../../lib/model";
import { serializeOvprojDocument } from "../../testSupport/model/testOvprojText";
import { testProject } from "../../testSupport/model/testProjects";
import {
  AUTOSAVE_DELAY_MS,
  createProjectLifecycle,
  lifecycleErrorText,
  reloadWithoutProject,
  type ProjectLifecycleDeps,
} from "./projectLifecycle";

const NOW = new Date("2026-01-31T08:05:09.123Z");

function demo(name = "DEMO.emn", x = 10): ProjectPayload {
  const project = testProject();
  project.metadata = { sourceFormat: "idf", sourceFileName: name };
  project.instances.R1 = { ...project.instances.R1, x };
  return project;
}

/** A page around the lifecycle: a store holding one project, a host over in-memory files. */
function harness(options: { files?: Record<string, string>; active?: string | null } = {}) {
  const files: Record<string, string> = { ...(options.files ?? {}) };
  let settingsActive: string | null = options.active ?? null;
  let project: ProjectPayload | null = null;
  const log: string[] = [];
  const toasts: string[] = [];
  const host = {
    readTextFile: vi.fn(async (path: string) => {
      if (!(path in files)) throw "No such file (os error 2)";
      return files[path];
    }),
    writeTextFile: vi.fn(async (path: string, pieces: readonly string[]) => {
      files[path] = pieces.join("");
      return null;
    }),
    pathExists: vi.fn(async (path: string) => path in files),
    pickOvprojSavePath: vi.fn(async (name: string): Promise<string | null> => "/picked/" + name),
    pickOvprojFile: vi.fn(async (): Promise<string | null> => null),
    getDbSettings: vi.fn(async () => ({ databasePath: "/db", defaultDatabasePath: "/home", activeProjectPath: settingsActive })),
    touchRecentProject: vi.fn(async () => []),
    touchWorkspaceProject: vi.fn(async () => []),
    updateWorkspaceProjectSourceFormat: vi.fn(async () => []),
    setActiveProjectPath: vi.fn(async (path: string | null) => {
      settingsActive = path;
      return path;
    }),
  };
  const deps: ProjectLifecycleDeps = {
    host,
    addLog: (message, level = "info") => log.push(`[${level}] ${message}`),
    toast: {
      success: (title, o) => toasts.push(`success ${title}${o?.description ? ": " + o.description : ""}`),
      error: (title, o) => toasts.push(`error ${title}${o?.description ? ": " + o.description : ""}`),
      warning: (title, o) => toasts.push(`warning ${title}${o?.description ? ": " + o.description : ""}`),
    },
    getProject: () => project,
    applyOpenedProject: (loaded: LoadedOvproj) => {
      project = loaded.document.project;
    },
    reload: vi.fn(),
    reportError: () => {},
    now: () => NOW,
  };
  const lifecycle = createProjectLifecycle(deps);
  /** The page's effect: the store changed, the lifecycle hears of it. */
  const setProject = (next: ProjectPayload | null) => {
    project = next;
    lifecycle.setCurrentProject(next);
  };
  return { lifecycle, host, files, log, toasts, deps, setProject, getProject: () => project, settingsActive: () => settingsActive };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("lifecycleErrorText", () => {
  it.each([
    [new Error("Invalid .ovproj file structure"), "Error: Invalid .ovproj file structure"],
    ["Permission denied (os error 13)", "Permission denied (os error 13)"],
  ])("%s", (error, text) => {
    expect(lifecycleErrorText(error)).toBe(text);
  });
});

describe("createProjectLifecycle", () => {
  it("autosaves an imported project to the default path 1200 ms after the last change", async () => {
    const h = harness();
    await h.lifecycle.start(null);
    h.setProject(demo());
    await vi.advanceTimersByTimeAsync(AUTOSAVE_DELAY_MS - 100);
    h.setProject(demo("DEMO.emn", 11)); // a second edit restarts the quiet time
    await vi.advanceTimersByTimeAsync(AUTOSAVE_DELAY_MS - 100);
    expect(h.host.writeTextFile).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(100);
    expect(h.host.writeTextFile).toHaveBeenCalledTimes(1);
    expect(JSON.parse(h.files["/db/DEMO.ovproj"]).project.instances.R1.x).toBe(11);
    expect(h.lifecycle.activeProjectPath()).toBe("/db/DEMO.ovproj");
    expect(h.lifecycle.hasUnsavedChanges()).toBe(false);
    // Silent: no toast, no "Project saved" line.
    expect(h.toasts).toEqual([]);
    await vi.advanceTimersByTimeAsync(AUTOSAVE_DELAY_MS * 3);
    expect(h.host.writeTextFile).toHaveBeenCalledTimes(1);
  });

  it("says which file an autosave wrote when the board's own project file already exists", async () => {
    const h = harness({ files: { "/db/DEMO.ovproj": serializeOvprojDocument(demo("DEMO.emn", 1), NOW) } });
    await h.lifecycle.start(null);
    h.setProject(demo());
    await vi.advanceTimersByTimeAsync(AUTOSAVE_DELAY_MS);
    expect(h.lifecycle.activeProjectPath()).toBe("/db/DEMO_20260131_080509.ovproj");
    const text = "DEMO.ovproj already exists, so this project was written beside it: /db/DEMO_20260131_080509.ovproj";
    expect(h.toasts).toEqual([`warning Project saved under a new name: ${text}`]);
    expect(h.log).toContain(`[warning] Project saved under a new name: ${text}`);
    // The next save goes to that file, without a word.
    h.setProject(demo("DEMO.emn", 12));
    await vi.advanceTimersByTimeAsync(AUTOSAVE_DELAY_MS);
    expect(h.toasts).toHaveLength(1);
  });

  it("autosaves nothing when the content is the saved one: a library sync that changed nothing, a change taken back", async () => {
    const h = harness({ active: "/p/a.ovproj", files: { "/p/a.ovproj": serializeOvprojDocument(demo(), NOW) } });
    await h.lifecycle.start(null);
    await vi.advanceTimersByTimeAsync(0);
    h.setProject(structuredClone(h.getProject()));
    expect(h.lifecycle.hasUnsavedChanges()).toBe(true);
    await vi.advanceTimersByTimeAsync(AUTOSAVE_DELAY_MS * 2);
    expect(h.host.writeTextFile).not.toHaveBeenCalled();
    expect(h.lifecycle.hasUnsavedChanges()).toBe(false);

    h.setProject(demo("DEMO.emn", 11));
    await vi.advanceTimersByTimeAsync(AUTOSAVE_DELAY_MS);
    h.setProject(demo("DEMO.emn", 12));
    h.setProject(demo("DEMO.emn", 11)); // taken back before the quiet time ended
    await vi.advanceTimersByTimeAsync(AUTOSAVE_DELAY_MS * 2);
    expect(h.host.writeTextFile).toHaveBeenCalledTimes(1);
    expect(h.lifecycle.hasUnsavedChanges()).toBe(false);
    // Saving by hand writes all the same.
    await h.lifecycle.handleSaveProject();
    expect(h.host.writeTextFile).toHaveBeenCalledTimes(2);
  });

  it("saves a change made while an autosave was writing once that one is done", async () => {
    const h = harness({ active: "/p/a.ovproj", files: { "/p/a.ovproj": serializeOvprojDocument(demo(), NOW) } });
    await h.lifecycle.start(null);
    await vi.advanceTimersByTimeAsync(0);
    const releases: (() => void)[] = [];
    h.host.writeTextFile = vi.fn(
      (path: string, pieces: readonly string[]) =>
        new Promise((resolve) => {
          releases.push(() => {
            h.files[path] = pieces.join("");
            resolve(null);
          });
        }),
    );
    h.setProject(demo("DEMO.emn", 1));
    await vi.advanceTimersByTimeAsync(AUTOSAVE_DELAY_MS);
    h.setProject(demo("DEMO.emn", 2));
    await vi.advanceTimersByTimeAsync(AUTOSAVE_DELAY_MS * 2); // the quiet time ends while the first is written
    expect(h.host.writeTextFile).toHaveBeenCalledTimes(1);
    releases[0]();
    await vi.advanceTimersByTimeAsync(AUTOSAVE_DELAY_MS);
    expect(h.host.writeTextFile).toHaveBeenCalledTimes(2);
    releases[1]();
    await vi.advanceTimersByTimeAsync(0);
    expect(JSON.parse(h.files["/p/a.ovproj"]).project.instances.R1.x).toBe(2);
    expect(h.lifecycle.hasUnsavedChanges()).toBe(false);
  });

  it("does not autosave while processing, and arms again when processing ends", async () => {
    const h = harness();
    await h.lifecycle.start(null);
    h.lifecycle.setProcessing(true);
    h.setProject(demo());
    await vi.advanceTimersByTimeAsync(AUTOSAVE_DELAY_MS * 2);
    expect(h.host.writeTextFile).not.toHaveBeenCalled();
    h.lifecycle.setProcessing(false);
    await vi.advanceTimersByTimeAsync(AUTOSAVE_DELAY_MS);
    expect(h.host.writeTextFile).toHaveBeenCalledTimes(1);
  });

  it("writes a pending edit before another project is opened, instead of dropping it", async () => {
    const other = demo("OTHER.emn", 99);
    const h = harness({ files: { "/p/other.ovproj": serializeOvprojDocument(other, NOW) } });
    await h.lifecycle.start(null);
    h.setProject(demo());
    await vi.advanceTimersByTimeAsync(AUTOSAVE_DELAY_MS);
    h.setProject(demo("DEMO.emn", 42)); // edited less than 1200 ms before the open
    await vi.advanceTimersByTimeAsync(300);
    await h.lifecycle.openProjectFromPath("/p/other.ovproj");
    expect(JSON.parse(h.files["/db/DEMO.ovproj"]).project.instances.R1.x).toBe(42);
    expect(h.getProject()?.instances.R1.x).toBe(99);
    expect(h.lifecycle.activeProjectPath()).toBe("/p/other.ovproj");
    expect(h.lifecycle.hasUnsavedChanges()).toBe(false);
  });

  it.each(["handleClearWorkspace", "resetProjectLifecycleState-after-flush", "dispose"] as const)(
    "writes a pending edit before %s",
    async (step) => {
      const h = harness({ active: "/p/a.ovproj", files: { "/p/a.ovproj": serializeOvprojDocument(demo(), NOW) } });
      await h.lifecycle.start(null);
      await vi.advanceTimersByTimeAsync(0);
      expect(h.lifecycle.activeProjectPath()).toBe("/p/a.ovproj");
      h.setProject(demo("DEMO.emn", 7));
      if (step === "handleClearWorkspace") await h.lifecycle.handleClearWorkspace();
      else if (step === "dispose") await h.lifecycle.dispose();
      else {
        // The import's order: flush when it starts, then, processing, forget the open file.
        await h.lifecycle.flushPendingAutosave();
        h.lifecycle.setProcessing(true);
        await h.lifecycle.resetProjectLifecycleState();
      }
      expect(JSON.parse(h.files["/p/a.ovproj"]).project.instances.R1.x).toBe(7);
      await vi.advanceTimersByTimeAsync(AUTOSAVE_DELAY_MS * 2);
      expect(h.host.writeTextFile).toHaveBeenCalledTimes(1);
    },
  );

  it("clears the active project and reloads on Clear", async () => {
    const h = harness({ active: "/p/a.ovproj", files: { "/p/a.ovproj": serializeOvprojDocument(demo(), NOW) } });
    await h.lifecycle.start(null);
    await vi.advanceTimersByTimeAsync(0);
    await h.lifecycle.handleClearWorkspace();
    expect(h.settingsActive()).toBeNull();
    expect(h.deps.reload).toHaveBeenCalledTimes(1);
  });

  it("after an open from the workspace page, Clear loads the editor without the project to open", async () => {
    const h = harness({ files: { "/p/a.ovproj": serializeOvprojDocument(demo(), NOW) } });
    const location = { pathname: "/", search: "?project=%2Fp%2Fa.ovproj", hash: "", reload: vi.fn(), replace: vi.fn() };
    h.deps.reload = () => reloadWithoutProject(location);
    await h.lifecycle.start("/p/a.ovproj");
    await vi.advanceTimersByTimeAsync(0);
    expect(h.settingsActive()).toBe("/p/a.ovproj");
    await h.lifecycle.handleClearWorkspace();
    expect(h.settingsActive()).toBeNull();
    expect(location.replace).toHaveBeenCalledWith("/");
    expect(location.reload).not.toHaveBeenCalled();
  });

  it("opening a project from the workspace page writes nothing new: the page that left saved its changes in place", async () => {
    const h = harness({
      active: "/p/a.ovproj",
      files: { "/p/a.ovproj": serializeOvprojDocument(demo(), NOW), "/p/b.ovproj": serializeOvprojDocument(demo("B.emn"), NOW) },
    });
    await h.lifecycle.start(null);
    await vi.advanceTimersByTimeAsync(0);
    h.setProject(demo("DEMO.emn", 42)); // edited, then off to the workspace page at once
    await h.lifecycle.dispose();
    expect(Object.keys(h.files).sort()).toEqual(["/p/a.ovproj", "/p/b.ovproj"]);
    expect(JSON.parse(h.files["/p/a.ovproj"]).project.instances.R1.x).toBe(42);
    h.host.writeTextFile.mockClear();

    // The editor opens again with "/?project=/p/b.ovproj", the edited project still in the store.
    const next = createProjectLifecycle({ ...h.deps, initialProject: h.getProject() });
    await next.start("/p/b.ovproj");
    await vi.advanceTimersByTimeAsync(AUTOSAVE_DELAY_MS * 2);
    expect(h.host.writeTextFile).not.toHaveBeenCalled();
    expect(Object.keys(h.files).sort()).toEqual(["/p/a.ovproj", "/p/b.ovproj"]);
    expect(h.getProject()?.metadata.sourceFileName).toBe("B.emn");
    expect(next.activeProjectPath()).toBe("/p/b.ovproj");

    // A change of the opened project is saved in place.
    h.setProject(demo("B.emn", 7));
    next.setCurrentProject(h.getProject());
    await vi.advanceTimersByTimeAsync(AUTOSAVE_DELAY_MS);
    expect(h.host.writeTextFile.mock.calls.map(([path]) => path)).toEqual(["/p/b.ovproj"]);
  });

  it("goes on with the project the page before left in the store instead of reading its file again", async () => {
    const h = harness({ active: "/p/a.ovproj", files: { "/p/a.ovproj": serializeOvprojDocument(demo(), NOW) } });
    await h.lifecycle.start(null);
    await vi.advanceTimersByTimeAsync(0);
    const kept = h.getProject();
    await h.lifecycle.dispose();
    const held = h.lifecycle.heldProject();
    expect(held?.path).toBe("/p/a.ovproj");
    h.host.readTextFile.mockClear();
    h.log.length = 0;
    h.toasts.length = 0;

    // Back on the editor page: the same file is still the active project.
    const next = createProjectLifecycle({ ...h.deps, initialProject: kept, heldProject: () => held });
    await next.start(null);
    await vi.advanceTimersByTimeAsync(AUTOSAVE_DELAY_MS * 2);
    expect(h.getProject()).toBe(kept);
    expect(h.host.readTextFile).not.toHaveBeenCalled();
    expect([h.log, h.toasts]).toEqual([[], []]);
    expect(next.activeProjectPath()).toBe("/p/a.ovproj");
    expect(h.host.writeTextFile).not.toHaveBeenCalled();

    // The same content as another object (a sync that changed nothing) is still the saved one.
    h.setProject(structuredClone(kept!));
    next.setCurrentProject(h.getProject());
    await vi.advanceTimersByTimeAsync(AUTOSAVE_DELAY_MS * 2);
    expect(h.host.writeTextFile).not.toHaveBeenCalled();
  });

  it("saves a change made to the held project on another page, where the file would have overwritten it", async () => {
    const h = harness({ active: "/p/a.ovproj", files: { "/p/a.ovproj": serializeOvprojDocument(demo(), NOW) } });
    const held = { path: "/p/a.ovproj", saved: { project: demo(), digest: null } };
    // The status bar's thickness, typed on the settings page.
    const edited = demo("DEMO.emn", 10);
    edited.board = { ...edited.board, thicknessMm: 2 };
    h.setProject(edited);
    const next = createProjectLifecycle({ ...h.deps, initialProject: edited, heldProject: () => held });
    await next.start(null);
    await vi.advanceTimersByTimeAsync(AUTOSAVE_DELAY_MS);
    expect(h.host.readTextFile).not.toHaveBeenCalled();
    expect(JSON.parse(h.files["/p/a.ovproj"]).project.board.thicknessMm).toBe(2);
  });

  it("reads the file again when the held project is not the active one any more", async () => {
    const h = harness({ active: "/p/b.ovproj", files: { "/p/b.ovproj": serializeOvprojDocument(demo("B.emn"), NOW) } });
    h.setProject(demo());
    const next = createProjectLifecycle({ ...h.deps, heldProject: () => ({ path: "/p/a.ovproj", saved: null }) });
    await next.start(null);
    await vi.advanceTimersByTimeAsync(0);
    expect(h.getProject()?.metadata.sourceFileName).toBe("B.emn");
    expect(h.toasts).toEqual(["success Project loaded: b.ovproj"]);
  });

  it("reopens the active project at start, once, with its toast and log line", async () => {
    const h = harness({ active: "/p/a.ovproj", files: { "/p/a.ovproj": serializeOvprojDocument(demo(), NOW) } });
    await h.lifecycle.start(null);
    await vi.advanceTimersByTimeAsync(0);
    expect(h.getProject()?.metadata.sourceFileName).toBe("DEMO.emn");
    expect(h.log).toEqual(["[success] Project opened: /p/a.ovproj"]);
    expect(h.toasts).toEqual(["success Project loaded: a.ovproj"]);
    expect(h.host.touchWorkspaceProject).toHaveBeenCalledWith("/p/a.ovproj", "opened");
  });

  it.each([
    ["a file that no longer reads", { "/p/a.ovproj": "[".repeat(10_000) + "]".repeat(10_000) }],
    ["a missing file", {}],
  ])("clears an active project that fails to open at start, with a log line: %s", async (_case, files) => {
    const h = harness({ active: "/p/a.ovproj", files });
    await h.lifecycle.start(null);
    await vi.advanceTimersByTimeAsync(0);
    expect(h.settingsActive()).toBeNull();
    expect(h.lifecycle.activeProjectPath()).toBeNull();
    expect(h.log.at(-1)).toBe("[warning] Active project cleared: /p/a.ovproj could not be opened");
    expect(h.log[0]).toMatch(/^\[error\] Open project failed: /);
    expect(h.host.touchRecentProject).not.toHaveBeenCalled();
    expect(h.host.readTextFile).toHaveBeenCalledTimes(1);
  });

  it("opens the address's project instead of the active one", async () => {
    const h = harness({
      active: "/p/a.ovproj",
      files: { "/p/a.ovproj": serializeOvprojDocument(demo(), NOW), "/p/b.ovproj": serializeOvprojDocument(demo("B.emn"), NOW) },
    });
    await h.lifecycle.start("/p/b.ovproj");
    await vi.advanceTimersByTimeAsync(0);
    expect(h.getProject()?.metadata.sourceFileName).toBe("B.emn");
    expect(h.host.readTextFile).toHaveBeenCalledTimes(1);
  });

  it("loads a dialog's file once when the host answers a longer normalised path", async () => {
    const h = harness({ files: { "/p/a.ovproj": serializeOvprojDocument(demo(), NOW) } });
    h.host.setActiveProjectPath = vi.fn(async (path: string | null) => (path ? "/real" + path : null));
    h.host.pickOvprojFile = vi.fn(async () => "/p/a.ovproj");
    await h.lifecycle.start(null);
    await h.lifecycle.handleOpenProject();
    await vi.advanceTimersByTimeAsync(AUTOSAVE_DELAY_MS * 2);
    expect(h.host.readTextFile).toHaveBeenCalledTimes(1);
    expect(h.toasts.filter((text) => text.startsWith("success Project loaded"))).toHaveLength(1);
    expect(h.lifecycle.activeProjectPath()).toBe("/real/p/a.ovproj");
  });

  it("reports a refused file and leaves the open project and active path alone", async () => {
    const h = harness({ files: { "/p/bad.ovproj": "{}" } });
    await h.lifecycle.start(null);
    h.setProject(demo());
    h.host.pickOvprojFile = vi.fn(async () => "/p/bad.ovproj");
    await h.lifecycle.handleOpenProject();
    expect(h.log).toContain("[error] Open project failed: Error: Invalid .ovproj file structure at schema");
    expect(h.toasts).toContain("error Open project failed: Error: Invalid .ovproj file structure at schema");
    expect(h.getProject()?.metadata.sourceFileName).toBe("DEMO.emn");
  });

  it("saves by hand with its toast and log line; Save As asks even with a file", async () => {
    const h = harness();
    await h.lifecycle.start(null);
    h.setProject(demo());
    await h.lifecycle.handleSaveProject();
    expect(h.log).toContain("[success] Project saved: /db/DEMO.ovproj");
    expect(h.toasts).toContain("success Project saved: DEMO.ovproj");
    await h.lifecycle.handleSaveProjectAs();
    expect(h.host.pickOvprojSavePath).toHaveBeenCalledWith("DEMO.ovproj");
    expect(h.lifecycle.activeProjectPath()).toBe("/picked/DEMO.ovproj");
  });

  it("refuses to save without a project, quietly for autosave", async () => {
    const h = harness();
    await h.lifecycle.handleSaveProject({ silent: true });
    expect(h.toasts).toEqual([]);
    await h.lifecycle.handleSaveProject();
    expect(h.toasts).toEqual(["error No project to save: Please import IDF or ODB++ data first."]);
  });

  it("reports a failed write, also for autosave, and keeps the changes unsaved", async () => {
    const h = harness();
    h.host.writeTextFile = vi.fn(async () => {
      throw "Disk full (os error 28)";
    });
    await h.lifecycle.start(null);
    h.setProject(demo());
    await vi.advanceTimersByTimeAsync(AUTOSAVE_DELAY_MS);
    expect(h.log).toContain("[error] Save project failed: Disk full (os error 28)");
    expect(h.toasts).toContain("error Save project failed: Disk full (os error 28)");
    expect(h.lifecycle.hasUnsavedChanges()).toBe(true);
    expect(h.lifecycle.activeProjectPath()).toBeNull();
  });

  it("opens a valid project when the recent list and the workspace index cannot be written, and warns", async () => {
    const h = harness({ files: { "/p/b.ovproj": serializeOvprojDocument(demo("B.emn"), NOW) } });
    h.host.pickOvprojFile = vi.fn(async () => "/p/b.ovproj");
    const reason = "Cannot write settings.json: Read-only file system (os error 30)";
    h.host.touchRecentProject = vi.fn(async () => {
      throw reason;
    });
    h.host.touchWorkspaceProject = vi.fn(async () => {
      throw "Cannot write workspace.projects.json: Read-only file system (os error 30)";
    });
    await h.lifecycle.start(null);
    await h.lifecycle.handleOpenProject();
    expect(h.getProject()?.metadata.sourceFileName).toBe("B.emn");
    expect(h.lifecycle.activeProjectPath()).toBe("/p/b.ovproj");
    const text = `b.ovproj is open, but recording it in the recent list and workspace failed: ${reason}; Cannot write workspace.projects.json: Read-only file system (os error 30)`;
    expect(h.toasts).toEqual(["success Project loaded: b.ovproj", `warning Project opened with warnings: ${text}`]);
    expect(h.log).toEqual(["[success] Project opened: /p/b.ovproj", `[warning] Project opened with warnings: ${text}`]);
  });

  // The settings file and the workspace index in a folder that takes no writes: the recent
  // list and the active project fail with the settings file's reason, the workspace entry and
  // its source format with the index's; the notice gives each reason once.
  it("says each reason once when the open's bookkeeping steps fail on the same file", async () => {
    const h = harness({ files: { "/p/b.ovproj": serializeOvprojDocument(demo("B.emn"), NOW) } });
    h.host.pickOvprojFile = vi.fn(async () => "/p/b.ovproj");
    const settings = "Cannot write settings.json: Read-only file system (os error 30)";
    const workspace = "Cannot write workspace.projects.json: Read-only file system (os error 30)";
    const fail = (reason: string) =>
      vi.fn(async () => {
        throw reason;
      });
    h.host.touchRecentProject = fail(settings);
    h.host.setActiveProjectPath = fail(settings);
    h.host.touchWorkspaceProject = fail(workspace);
    h.host.updateWorkspaceProjectSourceFormat = fail(workspace);
    await h.lifecycle.start(null);
    await h.lifecycle.handleOpenProject();
    const text = `b.ovproj is open, but recording it in the recent list and workspace failed: ${settings}; ${workspace}`;
    expect(h.toasts).toEqual(["success Project loaded: b.ovproj", `warning Project opened with warnings: ${text}`]);
    expect(h.log).toEqual(["[success] Project opened: /p/b.ovproj", `[warning] Project opened with warnings: ${text}`]);
  });

  it("counts a written file as saved when the bookkeeping fails: a warning, the path and state recorded", async () => {
    const h = harness();
    h.host.touchRecentProject = vi.fn(async () => {
      throw "settings file unreadable";
    });
    await h.lifecycle.start(null);
    h.setProject(demo());
    await h.lifecycle.handleSaveProject();
    expect(h.lifecycle.activeProjectPath()).toBe("/db/DEMO.ovproj");
    expect(h.lifecycle.hasUnsavedChanges()).toBe(false);
    expect(h.toasts).toContain("success Project saved: DEMO.ovproj");
    expect(h.toasts).toContain("warning Project saved with warnings: settings file unreadable");
    expect(h.log.some((line) => line.startsWith("[warning] Project saved to /db/DEMO.ovproj"))).toBe(true);
    expect(h.log.some((line) => line.includes("Save project failed"))).toBe(false);
  });

  it("says once that autosaves cannot record the project in the settings", async () => {
    const h = harness();
    h.host.setActiveProjectPath = vi.fn(async () => {
      throw "Not a directory (os error 20)";
    });
    h.setProject(demo("DEMO.emn", 1));
    await vi.advanceTimersByTimeAsync(AUTOSAVE_DELAY_MS);
    h.setProject(demo("DEMO.emn", 2));
    await vi.advanceTimersByTimeAsync(AUTOSAVE_DELAY_MS);
    expect(h.host.writeTextFile).toHaveBeenCalledTimes(2);
    expect(h.toasts).toEqual(["warning Settings could not be saved: Not a directory (os error 20)"]);
  });

  it("keeps a change made during a save as unsaved", async () => {
    const h = harness();
    let release = () => {};
    h.host.writeTextFile = vi.fn(
      (path: string, pieces: readonly string[]) =>
        new Promise((resolve) => {
          release = () => {
            h.files[path] = pieces.join("");
            resolve(null);
          };
        }),
    );
    await h.lifecycle.start(null);
    h.setProject(demo());
    const saving = h.lifecycle.handleSaveProject();
    await vi.advanceTimersByTimeAsync(0);
    h.setProject(demo("DEMO.emn", 5));
    release();
    await saving;
    expect(h.lifecycle.hasUnsavedChanges()).toBe(true);
  });
});

describe("reloadWithoutProject", () => {
  it.each([
    ["the plain root reloads", "/", "", "", "reload"],
    ["a project query is dropped", "/", "?project=C%3A%5Cp%5Ca.ovproj", "", "replace"],
    ["any query is dropped", "/", "?x=1", "", "replace"],
    ["a fragment is dropped", "/", "", "#top", "replace"],
  ])("%s", (_name, pathname, search, hash, expected) => {
    const location = { pathname, search, hash, reload: vi.fn(), replace: vi.fn() };
    reloadWithoutProject(location);
    expect(location.reload).toHaveBeenCalledTimes(expected === "reload" ? 1 : 0);
    if (expected === "replace") expect(location.replace).toHaveBeenCalledWith("/");
    else expect(location.replace).not.toHaveBeenCalled();
  });
});
