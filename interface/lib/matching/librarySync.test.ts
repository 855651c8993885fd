import { describe, expect, it, vi } from "vitest";
import type { PartRecord } from "../bridge/types";
import type { ProjectPayload } from "../model/types";
import { getOwn } from "../model/types";
import {
  createLibrarySync,
  librarySyncKey,
  matchProjectWithLibrary,
  type LibrarySyncStoreState,
} from "./librarySync";
import { updateInstances } from "../componentList/instanceEdits";
import { findProjectStructureFault } from "../model/projectFile";
import { serializeOvprojDocument } from "../../testSupport/model/testOvprojText";
import { instance, part, partRecordRow, project } from "../../testSupport/matching/testFixtures";

function row(partNumber: string, power: number | null = null): PartRecord {
  return partRecordRow({ partNumber, power });
}

/** A board with U1 (in the library), U2 (not) and U3 (in the library, switched off by hand). */
function board(): ProjectPayload {
  return project(
    [["K1", part("PN-1")], ["K2", part("PN-2")]],
    [instance("U1", "K1"), instance("U2", "K2"), instance("U3", "K1", { active: false })],
  );
}

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

/** A store double with the fields the sync reads and counters of its writes. */
function fakeStore(initial: ProjectPayload | null, fileName: string | null = "board.emn") {
  const state = {
    pcbProject: initial,
    importedFileName: fileName,
    libraryCount: undefined as number | null | undefined,
    projectSets: 0,
  };
  const view: LibrarySyncStoreState = {
    get pcbProject() {
      return state.pcbProject;
    },
    get importedFileName() {
      return state.importedFileName;
    },
    setPcbProject: (p) => {
      state.projectSets++;
      state.pcbProject = p;
    },
    setLibraryCount: (n) => {
      state.libraryCount = n;
    },
  };
  return { state, getStore: () => view };
}

function setup(initial: ProjectPayload | null = board(), getParts = vi.fn(async () => [row("PN-1", 0.5)])) {
  const store = fakeStore(initial);
  const log = vi.fn();
  const reportError = vi.fn();
  const toast = { success: vi.fn(), error: vi.fn() };
  const reportChanges = vi.fn();
  const sync = createLibrarySync({ getParts, getStore: store.getStore, log, toast, reportError, reportChanges });
  return { sync, store, log, reportError, toast, getParts, reportChanges };
}

function activeFlags(p: ProjectPayload | null) {
  return Object.values(p?.instances ?? {}).map((i) => i.active);
}

describe("librarySyncKey", () => {
  it.each([
    ["board.emn", [] as string[], "board.emn|0"],
    ["board.emn", ["U1", "U2"], "board.emn|2"],
    ["a|b.zip", ["__proto__"], "a|b.zip|1"],
  ])("%s with %j", (name, refs, expected) => {
    const p = project([["K", part("P")]], refs.map((r) => instance(r, "K")));
    expect(librarySyncKey(name, p)).toBe(expected);
  });
});

describe("matchProjectWithLibrary", () => {
  it("matches, sets the active flags and stores the library size", async () => {
    const setLibraryCount = vi.fn();
    const outcome = await matchProjectWithLibrary(board(), { getParts: async () => [row("PN-1", 2)], setLibraryCount });
    expect(outcome.ok).toBe(true);
    expect(setLibraryCount).toHaveBeenCalledWith(1);
    expect(activeFlags(outcome.project)).toEqual([true, false, true]);
    expect(getOwn(outcome.project.instances, "U1")!.powerDissipationW).toBe(2);
  });

  it.each([
    ["a rejected command", () => Promise.reject("no such table: parts"), "no such table: parts"],
    ["an answer that is not a list", () => Promise.resolve({}), "Library answer is not a list of part records"],
  ])("after %s returns the project untouched, active flags included", async (_name, getParts, error) => {
    const input = board();
    const setLibraryCount = vi.fn();
    const outcome = await matchProjectWithLibrary(input, { getParts, setLibraryCount });
    expect(outcome).toEqual({ ok: false, project: input, error });
    expect(outcome.project).toBe(input);
    expect(setLibraryCount).toHaveBeenCalledWith(null);
  });

  it("keeps the library count while another program holds the library locked", async () => {
    const setLibraryCount = vi.fn();
    const outcome = await matchProjectWithLibrary(board(), { getParts: () => Promise.reject("database is locked"), setLibraryCount });
    expect(outcome.ok).toBe(false);
    expect(setLibraryCount).not.toHaveBeenCalled();
  });
});

describe("createLibrarySync: syncProjectWithLibrary", () => {
  it.each([
    ["no project", null, "board.emn"],
    ["no source file name", board(), null],
  ])("answers false without reading the library when there is %s", async (_name, p, fileName) => {
    const getParts = vi.fn(async () => []);
    const store = fakeStore(p, fileName);
    const sync = createLibrarySync({ getParts, getStore: store.getStore, log: vi.fn(), toast: { success: vi.fn(), error: vi.fn() } });
    expect(await sync.syncProjectWithLibrary(true)).toBe(false);
    expect(getParts).not.toHaveBeenCalled();
  });

  it("matches the open project, logs the record count and remembers the key", async () => {
    const { sync, store, log } = setup();
    expect(await sync.syncProjectWithLibrary()).toBe(true);
    expect(activeFlags(store.state.pcbProject)).toEqual([true, false, true]);
    expect(getOwn(store.state.pcbProject!.parts, "K1")!.match?.status).toBe("matched");
    expect(store.state.libraryCount).toBe(1);
    expect(log).toHaveBeenCalledWith("info", "[Library] Synced 1 records to current project.");
    expect(sync.lastSyncKey()).toBe("board.emn|3");
  });

  it("keeps active flags the user set by hand through every later sync, also after a save and open", async () => {
    const { sync, store } = setup();
    await sync.syncProjectWithLibrary();
    // The component list switches U1 off and U2 on by hand.
    store.state.pcbProject = updateInstances(updateInstances(store.state.pcbProject!, ["U1"], { active: false }), ["U2"], { active: true });
    expect(activeFlags(store.state.pcbProject)).toEqual([false, true, true]);
    await sync.syncProjectWithLibrary(true);
    expect(activeFlags(store.state.pcbProject)).toEqual([false, true, true]);

    const reopened = JSON.parse(serializeOvprojDocument(store.state.pcbProject!, new Date(0))).project;
    expect(findProjectStructureFault(reopened)).toBeNull();
    store.state.pcbProject = reopened;
    await sync.syncProjectWithLibrary(true);
    expect(activeFlags(store.state.pcbProject)).toEqual([false, true, true]);
    expect(Object.values(store.state.pcbProject!.instances).map((i) => i.activeSetByHand)).toEqual([true, true, undefined]);
  });

  it("gives a library power again at each sync while a power typed by hand stays, also after a save and open", async () => {
    let library = [row("PN-1", 0.05)];
    const { sync, store } = setup(board(), vi.fn(async () => library));
    const powers = () => Object.values(store.state.pcbProject!.instances).map((i) => i.powerDissipationW);
    await sync.syncProjectWithLibrary();
    expect(powers()).toEqual([0.05, undefined, 0.05]);

    // The default power is changed in the library, then the project is refreshed.
    library = [row("PN-1", 0.07)];
    await sync.syncProjectWithLibrary(true);
    expect(powers()).toEqual([0.07, undefined, 0.07]);

    // U3's power is typed by hand; a file written and opened again keeps both kinds apart.
    store.state.pcbProject = updateInstances(store.state.pcbProject!, ["U3"], { powerDissipationW: 0.2 });
    const reopened = JSON.parse(serializeOvprojDocument(store.state.pcbProject!, new Date(0))).project;
    expect(findProjectStructureFault(reopened)).toBeNull();
    store.state.pcbProject = reopened;
    library = [row("PN-1", 0.09)];
    await sync.syncProjectWithLibrary(true);
    expect(powers()).toEqual([0.09, undefined, 0.2]);
  });

  it("leaves the powers of a file written before powers were marked as they are", async () => {
    const older = project([["K1", part("PN-1")]], [instance("U1", "K1", { powerDissipationW: 0.05 })]);
    const { sync, store } = setup(older, vi.fn(async () => [row("PN-1", 0.07)]));
    await sync.syncProjectWithLibrary(true);
    expect(getOwn(store.state.pcbProject!.instances, "U1")!.powerDissipationW).toBe(0.05);
  });

  it("skips the library while the key is unchanged, unless forced", async () => {
    const { sync, getParts } = setup();
    await sync.syncProjectWithLibrary();
    expect(await sync.syncProjectWithLibrary()).toBe(true);
    expect(getParts).toHaveBeenCalledTimes(1);
    await sync.syncProjectWithLibrary(true);
    expect(getParts).toHaveBeenCalledTimes(2);
  });

  it("syncs again when the instance count changes", async () => {
    const { sync, store, getParts } = setup();
    await sync.syncProjectWithLibrary();
    const p = store.state.pcbProject!;
    store.state.pcbProject = { ...p, instances: { ...p.instances, U9: instance("U9", "K2") } };
    await sync.syncProjectWithLibrary();
    expect(getParts).toHaveBeenCalledTimes(2);
    expect(sync.lastSyncKey()).toBe("board.emn|4");
  });

  it("does not set an unchanged project again", async () => {
    const { sync, store } = setup();
    await sync.syncProjectWithLibrary();
    const after = store.state.pcbProject;
    await sync.syncProjectWithLibrary(true);
    expect(store.state.projectSets).toBe(1);
    expect(store.state.pcbProject).toBe(after);
  });

  it("leaves the project and its active flags alone when the library call fails", async () => {
    const input = board();
    const { sync, store, log, reportError } = setup(input, vi.fn(() => Promise.reject("unable to open database file")));
    expect(await sync.syncProjectWithLibrary()).toBe(false);
    expect(store.state.pcbProject).toBe(input);
    expect(activeFlags(store.state.pcbProject)).toEqual([true, true, false]);
    expect(store.state.projectSets).toBe(0);
    expect(store.state.libraryCount).toBeNull();
    expect(reportError).toHaveBeenCalledWith("unable to open database file");
    expect(log).toHaveBeenCalledWith("error", "[Library] Sync skipped: unable to open database file");
    expect(sync.lastSyncKey()).toBeNull();
  });

  it("tries again at the next change after a failure", async () => {
    const getParts = vi.fn().mockRejectedValueOnce("busy").mockResolvedValue([row("PN-1")]);
    const { sync } = setup(board(), getParts);
    expect(await sync.syncProjectWithLibrary()).toBe(false);
    expect(await sync.syncProjectWithLibrary()).toBe(true);
    expect(getParts).toHaveBeenCalledTimes(2);
  });

  it("keeps an edit made while the library call was pending", async () => {
    const call = deferred<PartRecord[]>();
    const { sync, store } = setup(board(), vi.fn(() => call.promise));
    const running = sync.syncProjectWithLibrary();

    // The user hides U2 and adds U4 while the library is being read.
    const p = store.state.pcbProject!;
    store.state.pcbProject = {
      ...p,
      instances: { ...p.instances, U2: { ...getOwn(p.instances, "U2")!, visible: false }, U4: instance("U4", "K1", { active: false }) },
    };
    call.resolve([row("PN-1", 0.5)]);
    expect(await running).toBe(true);

    const result = store.state.pcbProject!;
    expect(getOwn(result.instances, "U2")!.visible).toBe(false);
    expect(getOwn(result.instances, "U4")).toMatchObject({ active: true, powerDissipationW: 0.5 });
    expect(sync.lastSyncKey()).toBe("board.emn|4");
  });

  it("matches a project opened while the call was pending, not the one it started from", async () => {
    const call = deferred<PartRecord[]>();
    const { sync, store } = setup(board(), vi.fn(() => call.promise));
    const running = sync.syncProjectWithLibrary();
    store.state.pcbProject = project([["X", part("PN-1")]], [instance("Q1", "X", { active: false })]);
    store.state.importedFileName = "other.zip";
    call.resolve([row("PN-1")]);
    expect(await running).toBe(true);
    expect(Object.keys(store.state.pcbProject!.instances)).toEqual(["Q1"]);
    expect(activeFlags(store.state.pcbProject)).toEqual([true]);
    expect(sync.lastSyncKey()).toBe("other.zip|1");
  });

  it("joins a pending read for the same key instead of starting another", async () => {
    const call = deferred<PartRecord[]>();
    const getParts = vi.fn(() => call.promise);
    const { sync } = setup(board(), getParts);
    const first = sync.syncProjectWithLibrary();
    const second = sync.syncProjectWithLibrary();
    call.resolve([row("PN-1")]);
    expect(await Promise.all([first, second])).toEqual([true, true]);
    expect(getParts).toHaveBeenCalledTimes(1);
  });

  it("drops a library answer older than one already applied", async () => {
    const slow = deferred<PartRecord[]>();
    const fast = deferred<PartRecord[]>();
    const getParts = vi.fn().mockReturnValueOnce(slow.promise).mockReturnValueOnce(fast.promise);
    const { sync, store } = setup(board(), getParts);
    const older = sync.syncProjectWithLibrary(true);
    const newer = sync.syncProjectWithLibrary(true);
    fast.resolve([row("PN-1"), row("PN-2")]);
    await newer;
    slow.resolve([]);
    expect(await older).toBe(true);
    expect(activeFlags(store.state.pcbProject)).toEqual([true, true, true]);
    expect(store.state.libraryCount).toBe(2);
  });
});

describe("createLibrarySync: refreshFromLibrary", () => {
  it("re-matches even with an unchanged key and shows the success toast", async () => {
    const { sync, toast, getParts } = setup();
    await sync.syncProjectWithLibrary();
    await sync.refreshFromLibrary();
    expect(getParts).toHaveBeenCalledTimes(2);
    expect(toast.success).toHaveBeenCalledWith("Library refreshed", {
      description: "Current project has been re-matched with latest library records.",
    });
  });

  it.each([
    ["the library read fails", board(), () => Promise.reject(new Error("disk I/O error"))],
    ["no project is open", null, () => Promise.resolve([])],
  ])("shows the failure toast when %s and leaves the project", async (_name, p, getParts) => {
    const { sync, store, toast } = setup(p, vi.fn(getParts));
    await sync.refreshFromLibrary();
    expect(store.state.pcbProject).toBe(p);
    expect(toast.error).toHaveBeenCalledWith("Refresh failed", { description: "No active project or library sync failed." });
    expect(toast.success).not.toHaveBeenCalled();
  });
});

describe("createLibrarySync: what a sync changed", () => {
  /** A project saved where the library had its parts: matched, active, with the library's power. */
  function savedElsewhere(): ProjectPayload {
    return project(
      [["K1", part("TUB", { defaultPowerW: 2, match: { status: "matched", confidence: 100, source: "partNumber", matchedRecordId: "TUB" } })], ["K2", part("R-10K")]],
      ["TUB6", "TUB7", "TUB8", "BUZ1"].map((refDes) => instance(refDes, "K1", { powerDissipationW: 2, powerFromLibrary: true })).concat(instance("R1", "K2")),
    );
  }

  it("says which parts the library lacks and were set inactive, once, and nothing when it changes nothing", async () => {
    const { sync, reportChanges, store } = setup(savedElsewhere(), vi.fn(async () => [row("R-10K")]));
    expect(await sync.syncProjectWithLibrary(true)).toBe(true);
    expect(activeFlags(store.state.pcbProject)).toEqual([false, false, false, false, true]);
    expect(reportChanges).toHaveBeenCalledTimes(1);
    expect(reportChanges).toHaveBeenCalledWith(
      "The part library changed this project",
      "4 instances of 1 part are not in this library and were set inactive: TUB6, TUB7, TUB8, BUZ1.",
    );
    expect(await sync.syncProjectWithLibrary(true)).toBe(true);
    expect(reportChanges).toHaveBeenCalledTimes(1);
  });

  it("says which parts come back active where the library has them again, and the power it gave", async () => {
    const saved = savedElsewhere();
    const inactive = { ...saved, instances: Object.fromEntries(Object.entries(saved.instances).map(([k, i]) => [k, { ...i, active: k === "R1" }])) };
    const { sync, reportChanges } = setup(inactive, vi.fn(async () => [row("TUB", 2.5), row("R-10K")]));
    await sync.syncProjectWithLibrary(true);
    expect(reportChanges).toHaveBeenCalledWith(
      "The part library changed this project",
      "4 instances of 1 part are in this library and were set active: TUB6, TUB7, TUB8, BUZ1. " +
        "4 instances of 1 part took a new power from the library: TUB6, TUB7, TUB8, BUZ1. " +
        "1 part number took new values from the library: TUB.",
    );
  });
});
