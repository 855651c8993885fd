import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { gunzipSync, gzipSync } from "node:zlib";
import { beforeEach, describe, expect, it, onTestFinished, vi } from "vitest";
import { partRecordRow } from "../../testSupport/matching/testFixtures";
import { selectOdbSession, type OdbSourceSession, type ProjectPayload } from "../../lib/model";
import { INITIAL_WORKSPACE_STATE, useWorkspaceStore } from "../../components/workspaceStore";
import { testProject } from "../../testSupport/model/testProjects";
import { handleOdbPreviewMessage, previewFromEntries, type OdbPreviewResult } from "../../lib/odb";
import { entriesOf } from "../../testSupport/odb/testEntries";
import { setZipEntryField, zipEntryField } from "../../testSupport/archive/testZip";
import { createOdbPreviewClient, type PreviewWorker } from "./odbPreviewClient";
import { runOdbImport, type OdbImportDeps } from "./odbImportFlow";

const FIXTURES = fileURLToPath(new URL("../../../tests/fixtures/odb/", import.meta.url));
const archive = (name: string) => new File([readFileSync(FIXTURES + name)], name);

/** A worker that runs the real message handler on the page's thread. */
class InlineWorker implements PreviewWorker {
  private listeners: Array<(event: Event) => void> = [];
  postMessage(message: unknown) {
    void handleOdbPreviewMessage(message, (reply) => {
      for (const listener of this.listeners) listener({ type: "message", data: reply } as unknown as Event);
    });
  }
  terminate() {}
  addEventListener(type: string, listener: (event: Event) => void) {
    if (type === "message") this.listeners.push(listener);
  }
}

function setup(preview?: OdbImportDeps["preview"], parts: unknown = []) {
  const log: string[] = [];
  const calls: string[] = [];
  const toasts: string[] = [];
  // The source session each import put into the store.
  const outcomes: OdbSourceSession[] = [];
  const client = createOdbPreviewClient(() => new InlineWorker());
  let clock = 1_000;
  const deps: OdbImportDeps = {
    getStore: useWorkspaceStore.getState,
    addLog: (message, level = "info") => void log.push(`[${level}] ${message}`),
    preview: preview ?? ((file, mode, onStage) => client.request(file, mode, onStage)),
    getParts: vi.fn(async () => {
      if (parts instanceof Error) throw parts;
      return parts;
    }),
    resetProjectLifecycleState: vi.fn(async () => void calls.push("reset")),
    toast: {
      error: (title, options) => void toasts.push(`error ${title}: ${options?.description}`),
      warning: (title, options) => void toasts.push(`warning ${title}: ${options?.description}`),
    },
    now: () => (clock += 5),
    reportError: () => {},
  };
  const unsubscribe = useWorkspaceStore.subscribe((state, before) => {
    const session = selectOdbSession(state);
    if (session && session !== selectOdbSession(before)) outcomes.push(session);
  });
  onTestFinished(unsubscribe);
  return { deps, log, calls, outcomes, toasts };
}

const previewOf = (files: Record<string, string>) => async () => previewFromEntries(entriesOf(files), "raw") as OdbPreviewResult;
const BOARD_FILES = {
  "job/misc/info": "UNITS=MM\n",
  "job/steps/pcb/profile": "OB 0 0 I\nOS 30 0\nOS 30 20\nOS 0 20\nOE\n",
  "job/steps/pcb/layers/comp_+_top/components": "@0 .comp_height\nCMP 0 5 5 0 N R1 RES ;0=1.2\nCMP 0 9 5 0 N R2 RES\nCMP 1 15 5 0 N U1 CHIP\n",
  "job/steps/pcb/eda/data": "# PKG 0\nPKG RES_0603 0.05 -0.8 -0.4 0.8 0.4\n",
};

function withoutNames(project: ProjectPayload | null) {
  return { ...project, metadata: { ...project?.metadata, sourceFileName: undefined, odbSourceFileName: undefined } };
}

beforeEach(() => {
  useWorkspaceStore.setState({ ...INITIAL_WORKSPACE_STATE, selectedRefDes: [] });
});

describe("runOdbImport", () => {
  it("imports the Altium product through the worker, to the same project from both archives", async () => {
    const projects: Array<ProjectPayload | null> = [];
    for (const name of ["altium_stage.tgz", "altium_stage.zip"]) {
      const { deps, log, outcomes } = setup(undefined, [partRecordRow({ partNumber: "61300411821" })]);
      await runOdbImport(archive(name), "auto", deps);
      const state = useWorkspaceStore.getState();
      const project = state.pcbProject as ProjectPayload;
      projects.push(project);
      expect(Object.keys(project.instances)).toHaveLength(94);
      expect(Object.values(project.instances).filter((i) => i.side === "BOTTOM").map((i) => i.refDes)).toEqual(["D7"]);
      expect(Object.values(project.instances).filter((i) => i.active).map((i) => i.refDes)).toEqual(["J3"]);
      expect(project.metadata).toMatchObject({ sourceFormat: "odb", units: "MM", sourceFileName: name, odbSourceFileName: name });
      expect(project.board.thicknessMm).toBeCloseTo(1.586, 5);
      expect(project.board.outlineLoops).toHaveLength(1);
      expect(project.board.stackup?.source).toBe("matrix");
      expect(state).toMatchObject({ isProcessing: false, progress: 100, importedFileName: name, viewMode: "2d", thickness: "1.5860014", libraryCount: 1 });
      expect(outcomes[0]).toMatchObject({ archive: { name }, explicitThicknessMm: 1.5860014, diagnosticsMetadata: { componentCount: 94, archiveEntryCount: 45, detectedUnit: "MM", rotationDecision: "auto:default->raw" } });
      expect(outcomes[0].diagnostics.issues.map((i) => i.code)).toEqual(["DRILL_HOLES_MISSING", "TEXT_ENCODING_WINDOWS_1252", "HEIGHT_COVERAGE_MISSING"]);
      expect(log).toContain(`[info] Loading ODB++ archive: ${name}`);
      expect(log).toContain("[info] [ODB] Archive loaded (45 entries).");
      expect(log).toContain("[info] [ODB Parser][WARN][DRILL_HOLES_MISSING] No mechanical drill hole kept: 157 drill pads were read (116 vias, 41 plated pin holes). Board holes are mounting holes of 1 mm or more and non-plated holes of 2.5 mm or more.");
      expect(log).toContain("[success] ODB++ preview: 94 components loaded");
      expect(log).toContain("[success] [ODB] Thermal matching finished in 5 ms; active by PN: 1");
      expect(log[log.length - 1]).toBe("[success] ODB++ loaded. Use Tool -> Export ODB++ to process and download.");
    }
    expect(withoutNames(projects[1])).toEqual(withoutNames(projects[0]));
  }, 30_000);

  it("builds parts by part number and package, fills heights from later components, and counts coverage", async () => {
    const { deps, log, outcomes } = setup(previewOf(BOARD_FILES));
    await runOdbImport(new File(["x"], "job.tgz"), "raw", deps);
    const project = useWorkspaceStore.getState().pcbProject as ProjectPayload;
    expect(Object.keys(project.parts)).toEqual(["RES::RES_0603", "CHIP::CHIP"]);
    expect(project.parts["RES::RES_0603"]).toMatchObject({ heightMm: 1.2, lengthMm: 1.6, widthMm: 0.8, materialName: "Typical Plastic Package" });
    expect(project.board.stats).toEqual({ width: 30, height: 20 });
    expect(log).toContain("[info] [ODB] Height coverage (parts): direct=1, library/derived=0, missing=1");
    expect(log).toContain("[info] [ODB] Height coverage (instances): direct=2, library/derived=0, missing=1");
    expect(outcomes[0].diagnostics.issues.at(-1)).toEqual({ level: "info", code: "HEIGHT_COVERAGE_MISSING", message: "Height missing for 1 part(s) and 1 instance(s)." });
    expect(outcomes[0].diagnostics.total).toBe(outcomes[0].diagnostics.issues.length);
  });

  /** A chosen archive as the desktop host hands it over: a File with a read-only `path`. */
  const pickedFile = (path?: unknown) => {
    const file = new File(["x"], "job.tgz");
    if (path !== undefined) Object.defineProperty(file, "path", { value: path, enumerable: true });
    return file;
  };

  it.each([
    ["the chooser's full path, trimmed", pickedFile("  /home/u/jobs/job.tgz \n"), "/home/u/jobs/job.tgz"],
    ["no path (a plain browser)", pickedFile(), undefined],
    ["an empty path", pickedFile("   "), undefined],
    ["a path that is no text", pickedFile(42), undefined],
  ])("notes the archive's location from %s", async (_label, file, expected) => {
    const { deps } = setup(previewOf(BOARD_FILES));
    await runOdbImport(file, "raw", deps);
    const metadata = useWorkspaceStore.getState().pcbProject?.metadata;
    expect(metadata).toMatchObject({ odbSourceFileName: "job.tgz" });
    expect(metadata?.odbSourcePath).toBe(expected);
    expect(metadata && "odbSourcePath" in metadata).toBe(expected !== undefined);
  });

  it("measures the board by its components only when the outline gives no size", async () => {
    const files: Record<string, string> = { ...BOARD_FILES, "job/steps/pcb/profile": "" };
    const { deps } = setup(previewOf(files));
    await runOdbImport(new File(["x"], "job.tgz"), "raw", deps);
    expect(useWorkspaceStore.getState().pcbProject?.board.stats).toEqual({ width: 10, height: 100 });
  });

  it("logs the first 10 issues and how many more there were", async () => {
    const preview = await previewOf(BOARD_FILES)();
    const issues = Array.from({ length: 12 }, (_, i) => ({ level: "warning" as const, code: `C${i}`, message: `m${i}` }));
    preview.debug.diagnostics = { total: 12, warningCount: 12, errorCount: 0, issues };
    const { deps, log } = setup(async () => preview);
    await runOdbImport(new File(["x"], "job.zip"), "raw", deps);
    expect(log.filter((line) => line.includes("[ODB Parser]"))).toHaveLength(1 + 10 + 1);
    expect(log).toContain("[info] [ODB Parser] 12 warning(s), 0 error(s).");
    expect(log).toContain("[info] [ODB Parser] 2 more issue(s) omitted");
  });

  const TOO_LARGE = "Archive is too large: it expands to more than 1,073,741,824 bytes.";
  const truncatedTgz = () => new File([readFileSync(FIXTURES + "altium_stage.tgz").subarray(0, 4000)], "job.tgz");
  const brokenZip = () => {
    const bytes = new Uint8Array(readFileSync(FIXTURES + "altium_stage.zip"));
    bytes.fill(0x55, 200, bytes.length - 2000);
    return new File([bytes], "job.zip");
  };
  // The real product's tar, cut at 90 % or with a header changed, in a whole gzip stream.
  const realTar = () => new Uint8Array(gunzipSync(readFileSync(FIXTURES + "altium_stage.tgz")));
  const tgzOf = (tar: Uint8Array) => new File([gzipSync(tar)], "job.tgz");
  const cutTar = () => tgzOf(realTar().subarray(0, Math.floor(realTar().length * 0.9)));
  const damagedHeader = () => {
    const tar = realTar();
    tar[1024 + 1] ^= 0x01; // the name of altium_stage/misc/attrlist, its checksum left
    return tgzOf(tar);
  };
  const damagedCrc = () => {
    const bytes = new Uint8Array(readFileSync(FIXTURES + "altium_stage.tgz"));
    bytes[bytes.length - 8] ^= 0x01;
    return new File([bytes], "job.tgz");
  };
  // The real product's zip with the CRC-32 of one entry changed in both its headers.
  const zipWithWrongCrc = () => {
    const bytes = new Uint8Array(readFileSync(FIXTURES + "altium_stage.zip"));
    const eda = "altium_stage/steps/pcb/eda/data";
    return new File([setZipEntryField(bytes, eda, "crc", zipEntryField(bytes, eda, "crc") ^ 1) as BlobPart], "job.zip");
  };
  const withLoneZeroBlock = () => {
    const tar = realTar();
    tar.fill(0, 1024, 1536); // the header of altium_stage/misc/attrlist
    return tgzOf(tar);
  };
  it.each<[string, () => File, OdbImportDeps["preview"] | undefined, RegExp]>([
    ["a zip entry whose CRC-32 is not its data's", zipWithWrongCrc, undefined, /^The archive's zip entry altium_stage\/steps\/pcb\/eda\/data is damaged \(CRC\)\.$/],
    ["a tar with a lone zero block", withLoneZeroBlock, undefined, /^The archive's tar header at byte 1,024 is damaged \(a lone zero block, with entries after it\)\.$/],
    ["a gzip tar with bytes after its gzip data", () => new File([readFileSync(FIXTURES + "altium_stage.tgz"), "x".repeat(312)], "job.tgz"), undefined,
      /^The archive is damaged: it holds 312 bytes after its gzip data\.$/],
    ["a tar cut short", cutTar, undefined, /^The archive is cut short: altium_stage\/\S+ holds [\d,]+ of [\d,]+ bytes\.$/],
    ["a damaged tar header", damagedHeader, undefined, /^The archive's tar header at byte 1,024 is damaged \(checksum\)\.$/],
    ["a gzip stream whose CRC-32 is not its data's", damagedCrc, undefined, /^The archive's gzip data is damaged \(CRC\)\.$/],
    ["a worker that stops", () => new File(["x"], "job.zip"), () => Promise.reject(new Error("ODB preview worker failed to load or stopped")), /stopped$/],
    ["an archive too large when expanded", () => new File(["x"], "job.zip"), () => Promise.reject(new Error(TOO_LARGE)), /too large/],
    ["a truncated gzip tar", truncatedTgz, undefined, /^The archive is cut short: its gzip data stops after 4,000 bytes, inside a compressed block\.$/],
    ["a broken zip", brokenZip, undefined, /.+/],
    ["a gzip stream too short for its header", () => new File([new Uint8Array([0x1f, 0x8b, 8, 0, 0])], "job.tgz"), undefined, /invalid gzip data/],
    ["an empty .tgz", () => new File([], "job.tgz"), undefined, /invalid gzip data/],
  ])("says %s on screen and keeps the open project with its file and source", async (_label, file, preview, reason) => {
    const before = testProject();
    const session: OdbSourceSession = {
      kind: "odb",
      archive: new File(["a"], "earlier.tgz"),
      stackup: null,
      explicitThicknessMm: null,
      diagnostics: { total: 0, warningCount: 0, errorCount: 0, issues: [] },
      diagnosticsMetadata: { diagnosticsRunAt: 1 },
    };
    useWorkspaceStore.getState().replaceProject(before, session);
    useWorkspaceStore.getState().setImportedFileName("earlier.tgz");
    const { deps, log, calls, toasts } = setup(preview);
    const chosen = file();
    await runOdbImport(chosen, "auto", deps);
    expect(calls).toEqual([]);
    const state = useWorkspaceStore.getState();
    expect(state).toMatchObject({ isProcessing: false, importedFileName: "earlier.tgz", sourceSession: session });
    expect(Object.keys(state.pcbProject?.instances ?? {})).toEqual(Object.keys(before.instances));
    const logged = /^\[error\] ODB\+\+ process error: (.+)$/.exec(log.at(-1) ?? "");
    expect(logged?.[1]).toMatch(reason);
    expect(toasts).toEqual([`error ODB++ import failed: ${chosen.name}: ${logged?.[1]}`]);
  });

  it.each([
    ["holds no ODB++ product", { "readme.txt": "notes\n", "photo.png": "x" }],
    ["holds a product whose step has neither profile nor components", { "job/misc/info": "UNITS=MM\n", "job/matrix/matrix": "STEP {\n NAME=PCB\n}\n", "job/steps/pcb/profile": "" }],
  ])("refuses an archive that %s and keeps the open project", async (_what, files) => {
    const before = testProject();
    useWorkspaceStore.getState().setPcbProject(before);
    const { deps, log, calls, toasts } = setup(previewOf(files));
    await runOdbImport(new File(["x"], "job.zip"), "raw", deps);
    const said =
      "ODB++ import failed: job.zip: The archive holds no board outline and no component placement, so there is no board to import. The open project stays as it was.";
    expect(toasts).toEqual([`error ${said}`]);
    expect(log).toContain(`[error] ${said}`);
    expect(calls).toEqual([]);
    expect(useWorkspaceStore.getState()).toMatchObject({ pcbProject: before, isProcessing: false, sourceSession: null });
  });

  it("says in its notice how many errors the import met", async () => {
    // A board outline and no placement file: an error for the missing files, one for no components.
    const files = { "job/misc/info": "UNITS=MM\n", "job/steps/pcb/profile": BOARD_FILES["job/steps/pcb/profile"] };
    const { deps, log, toasts } = setup(previewOf(files));
    await runOdbImport(new File(["x"], "job.zip"), "raw", deps);
    const said = "job.zip imported with 2 errors: The board may be incomplete: see Tool > Diagnostics for each error and its line.";
    expect(toasts).toEqual([`warning ${said}`]);
    expect(log).toContain(`[warning] ${said}`);
    expect(useWorkspaceStore.getState().pcbProject?.board.outlineLoops).toHaveLength(1);
  });

  it.each([
    ["a library that fails", new Error("database is locked"), "database is locked"],
    ["an answer that is no list of records", { rows: [] }, "Library answer is not a list of part records"],
  ])("goes on without matching after %s, and says so on screen and in the log", async (_name, parts, reason) => {
    const { deps, log, toasts } = setup(previewOf(BOARD_FILES), parts);
    await runOdbImport(new File(["x"], "job.zip"), "raw", deps);
    const state = useWorkspaceStore.getState();
    expect(state.importedFileName).toBe("job.zip");
    expect(Object.values(state.pcbProject?.instances ?? {}).every((i) => i.active)).toBe(true);
    expect(log.some((line) => line.includes("Thermal matching finished"))).toBe(false);
    const said = `Thermal matching skipped: The part library could not be read (${reason}), so no part was matched. Library > Refresh From Library matches them once it can be read.`;
    expect(toasts).toEqual([`warning ${said}`]);
    expect(log).toContain(`[warning] ${said}`);
  });

  it("leaves the store to the newer of two imports", async () => {
    let release: (value: OdbPreviewResult) => void = () => {};
    const slow = new Promise<OdbPreviewResult>((resolve) => (release = resolve));
    const first = setup(() => slow);
    const running = runOdbImport(new File(["x"], "first.zip"), "raw", first.deps);
    const second = setup(previewOf(BOARD_FILES));
    await runOdbImport(new File(["x"], "second.zip"), "raw", second.deps);
    release(await previewOf({})());
    await running;
    expect(useWorkspaceStore.getState()).toMatchObject({ importedFileName: "second.zip", isProcessing: false });
    // The older import never put its archive in: the only session was the newer one's.
    expect(first.outcomes.map((session) => session.archive.name)).toEqual(["second.zip"]);
    const said = "ODB++ import stopped: first.zip was not imported: second.zip was chosen while it was still being imported.";
    expect(second.toasts).toEqual([`warning ${said}`]);
    expect(second.log).toContain(`[warning] ${said}`);
    expect(first.toasts).toEqual([]);
    expect(first.log.filter((line) => line.includes("ODB++"))).toEqual(["[info] Loading ODB++ archive: first.zip"]);
    // An import that has ended is not stopped by the next.
    const third = setup(previewOf(BOARD_FILES));
    await runOdbImport(new File(["x"], "third.zip"), "raw", third.deps);
    expect(third.toasts).toEqual([]);
  });
});
