import { beforeEach, describe, expect, it, vi } from "vitest";
import { readIdfFixture as fixture } from "../../fixtures.mjs";
import { selectIdfFiles } from "../../lib/model";
import { INITIAL_WORKSPACE_STATE, useWorkspaceStore } from "../../components/workspaceStore";
import { testProject } from "../../testSupport/model/testProjects";
import { sumLayerThickness } from "../../lib/stackup";
import { partRecordRow } from "../../testSupport/matching/testFixtures";
import type { LogLevel } from "../../lib/bridge/types";
import type { IdfFilePair } from "./idfImportFlow";

// A case-sensitive file system of the host, and its part library. Byte arrays stand for
// files that are not valid UTF-8, which the host refuses to read as text.
const host = vi.hoisted(() => ({
  files: new Map<string, string | Uint8Array>(),
  picked: null as string | null | Error,
  parts: [] as unknown[] | Error,
  /** Each question to the host as it is asked, and the board file read held until `release` (when set). */
  asked: [] as string[],
  hold: null as Promise<void> | null,
}));

vi.mock("../../lib/bridge", () => ({
  pickEmnFile: vi.fn(async () => {
    host.asked.push("pick");
    if (host.picked instanceof Error) throw host.picked;
    return host.picked;
  }),
  readTextFile: vi.fn(async (path: string) => {
    const text = host.files.get(path);
    if (text === undefined) throw "No such file or directory (os error 2)";
    if (typeof text !== "string") throw "stream did not contain valid UTF-8";
    return text;
  }),
  readBinaryFile: vi.fn(async (path: string) => {
    host.asked.push(`read ${path}`);
    if (path.endsWith(".emn") && host.hold) await host.hold;
    const content = host.files.get(path);
    if (content === undefined) throw "No such file or directory (os error 2)";
    return typeof content === "string" ? new TextEncoder().encode(content) : content;
  }),
  pathExists: vi.fn(async (path: string) => host.files.has(path)),
  getParts: vi.fn(async () => {
    host.asked.push("library");
    if (host.parts instanceof Error) throw host.parts;
    return host.parts;
  }),
}));

const { handleImportIdfClick, loadIdfFilePairFromEmnPath, runIdfImport } = await import("./idfImportFlow");


function partRecord(partNumber: string) {
  return partRecordRow({ partNumber, description: "connector", power: 0.5 });
}

function deps() {
  const log: string[] = [];
  const toasts: string[] = [];
  const calls: string[] = [];
  // The store's project at each warning.
  const warnedWith: unknown[] = [];
  return {
    log,
    toasts,
    calls,
    warnedWith,
    deps: {
      getStore: useWorkspaceStore.getState,
      addLog: (message: string, level = "info") => log.push(`[${level}] ${message}`),
      toast: {
        error: (title: string, o?: { description?: string }) => toasts.push(`error ${title}: ${o?.description}`),
        warning: (title: string, o?: { description?: string }) => {
          toasts.push(`warning ${title}: ${o?.description}`);
          warnedWith.push(useWorkspaceStore.getState().pcbProject);
        },
      },
      flushPendingAutosave: vi.fn(async () => void calls.push("flush")),
      resetProjectLifecycleState: vi.fn(async () => void calls.push("reset")),
      reportError: () => {},
    },
  };
}

/** The import's dependencies with `text` typed into the thickness field while the project is matched (the field shows this file's thickness by then). */
function typingWhileMatching(importDeps: ReturnType<typeof deps>["deps"], text: string) {
  const addLog = (message: string, level?: LogLevel) => {
    importDeps.addLog(message, level);
    if (message.startsWith("Matching components")) useWorkspaceStore.getState().setThickness(text);
  };
  return { ...importDeps, addLog };
}

beforeEach(() => {
  useWorkspaceStore.setState({ ...INITIAL_WORKSPACE_STATE, selectedRefDes: [] });
  host.files.clear();
  host.picked = null;
  host.parts = [];
  host.asked = [];
  host.hold = null;
});

describe("loadIdfFilePairFromEmnPath", () => {
  it.each([
    ["/b/board.emn", "/b/board.emp"],
    ["/b/BOARD.EMN", "/b/BOARD.EMP"],
    ["/b/Board.Emn", "/b/Board.eMp"],
  ])("finds the library file of %s at %s", async (emnPath, empPath) => {
    host.files.set(emnPath, "board");
    host.files.set(empPath, "library");
    const pair = await loadIdfFilePairFromEmnPath(emnPath);
    expect(pair).toEqual({
      emnFileName: emnPath.slice(3),
      emnText: "board",
      empFileName: empPath.slice(3),
      empText: "library",
      emnEncoding: "utf-8",
      empEncoding: "utf-8",
      empPath: "/b/" + emnPath.slice(3, -4) + ".emp",
      empFound: true,
    });
  });

  it("reads both files as bytes, never as one text in a bridge message", async () => {
    const bridge = await import("../../lib/bridge");
    vi.mocked(bridge.readTextFile).mockClear();
    host.files.set("/b/big.emn", "\uFEFFboard");
    host.files.set("/b/big.emp", "library");
    expect(await loadIdfFilePairFromEmnPath("/b/big.emn")).toMatchObject({ emnText: "board", empText: "library" });
    expect(bridge.readTextFile).not.toHaveBeenCalled();
    expect(bridge.readBinaryFile).toHaveBeenCalledWith("/b/big.emn");
  });

  it("fails with the host's text when the library file is there but cannot be read", async () => {
    const bridge = await import("../../lib/bridge");
    const read = vi.mocked(bridge.readBinaryFile);
    const original = read.getMockImplementation()!;
    read.mockImplementation((path) => (path.endsWith(".emp") ? Promise.reject("Permission denied (os error 13)") : original(path)));
    try {
      host.files.set("/b/board.emn", "board");
      host.files.set("/b/board.emp", "library");
      await expect(loadIdfFilePairFromEmnPath("/b/board.emn")).rejects.toBe("Permission denied (os error 13)");
    } finally {
      read.mockImplementation(original);
    }
  });

  it("answers the derived name when there is no library file", async () => {
    host.files.set("C:\\x\\BOARD.EMN", "board");
    expect(await loadIdfFilePairFromEmnPath("C:\\x\\BOARD.EMN")).toMatchObject({ empFileName: null, empText: null, empFound: false, empPath: "C:\\x\\BOARD.emp" });
  });
});

describe("handleImportIdfClick", () => {
  it("readies the build before the dialog, then asks for both files and right after them the library", async () => {
    host.files.set("/boards/StickHub_mm.emn", fixture("StickHub_mm.emn"));
    host.files.set("/boards/StickHub_mm.emp", fixture("StickHub_mm.emp"));
    host.picked = "/boards/StickHub_mm.emn";
    let release!: () => void;
    host.hold = new Promise<void>((resolve) => (release = resolve));
    const h = deps();
    const importing = handleImportIdfClick({ ...h.deps, prepareBuild: () => void host.asked.push("prepare") });
    // While the board file is still on its way, the library file and the part library are asked too.
    await vi.waitFor(() => expect(host.asked).toContain("read /boards/StickHub_mm.emp"));
    expect(host.asked).toEqual(["prepare", "pick", "read /boards/StickHub_mm.emn", "read /boards/StickHub_mm.emp", "library"]);
    release();
    await importing;
    expect(host.asked.filter((question) => question === "library")).toHaveLength(1);
    expect(Object.keys(useWorkspaceStore.getState().pcbProject?.instances ?? {})).toHaveLength(86);
  });

  it("imports StickHub_mm: project, counts, library match, log lines in order", async () => {
    host.files.set("/boards/StickHub_mm.emn", fixture("StickHub_mm.emn"));
    host.files.set("/boards/StickHub_mm.emp", fixture("StickHub_mm.emp"));
    host.picked = "/boards/StickHub_mm.emn";
    host.parts = [partRecord("W7.500_L12.000_H3.000_C1.000")];
    const h = deps();
    await handleImportIdfClick(h.deps);

    const state = useWorkspaceStore.getState();
    const project = state.pcbProject;
    expect(Object.keys(project?.instances ?? {})).toHaveLength(86);
    expect(project?.metadata).toMatchObject({ sourceFormat: "idf", sourceFileName: "StickHub_mm.emn", units: "MM" });
    expect(project?.board.stackup?.source).toBe("default");
    expect(state).toMatchObject({ importedFileName: "StickHub_mm.emn", libraryCount: 1, isProcessing: false, progress: 100, thickness: "1.6" });
    // The parsed files are kept for the diagnostics: the board file's records are the project's instances.
    expect(selectIdfFiles(state)).toMatchObject({ emnFileName: "StickHub_mm.emn", empFileName: "StickHub_mm.emp" });
    expect(selectIdfFiles(state)?.emn.components).toHaveLength(86);
    expect(selectIdfFiles(state)?.emp?.components).toHaveLength(2);
    expect(h.toasts).toEqual([]);
    expect(h.calls).toEqual(["flush", "reset"]);
    expect(h.log).toEqual([
      "[info] Starting process...",
      "[info] Parsing IDF files...",
      "[info] Matching components against thermal library...",
      "[success] Library match: 1/86 matched; active by PN: 1",
      "[success] IDF Parsed: Found 86 components",
      "[success] Part geometry loaded from EMP for 2 parts",
      "[success] Processing complete! You can now review components and export FloTHERM/FloEFD data.",
    ]);
  });

  it("reads the format's sample pair with upper-case extensions on a case-sensitive disk", async () => {
    host.files.set("/s/SAMPLE.EMN", fixture("sample_board.emn"));
    host.files.set("/s/SAMPLE.EMP", fixture("sample_board.emp"));
    host.picked = "/s/SAMPLE.EMN";
    const h = deps();
    await handleImportIdfClick(h.deps);
    expect(h.toasts).toEqual([]);
    expect(h.log).toContain("[success] Part geometry loaded from EMP for 5 parts");
    expect(useWorkspaceStore.getState().pcbProject?.board.thicknessMm).toBeCloseTo(1.5748, 10);
  });

  it("reads a board and library file written in Windows-1252 and says so in the diagnostics", async () => {
    const windows1252 = (text: string) => Uint8Array.from(text, (char) => (char === "Ø" ? 0xd8 : char === "µ" ? 0xb5 : char.charCodeAt(0)));
    host.files.set(
      "/b/old.emn",
      windows1252(`.HEADER
BOARD_FILE 3.0 "tool" 2024/01/01.12:00:00 1
"board" MM
.END_HEADER
.PLACEMENT
"Ø5" "L-10µH" L1
1 2 0 0 TOP PLACED
.END_PLACEMENT
`),
    );
    host.files.set("/b/old.emp", windows1252(['.ELECTRICAL', '"Ø5" "L-10µH" MM 3', "0 0 0 0", "0 5 0 0", "0 5 5 0", ".END_ELECTRICAL", ""].join("\n")));
    host.picked = "/b/old.emn";
    await handleImportIdfClick(deps().deps);
    const state = useWorkspaceStore.getState();
    expect(state.pcbProject?.parts["L-10µH::Ø5"]).toMatchObject({ packageType: "Ø5", lengthMm: 5, widthMm: 5, heightMm: 3 });
    const issue = { level: "warning", code: "TEXT_ENCODING_WINDOWS_1252", message: "File is not valid UTF-8; read as Windows-1252" };
    expect(selectIdfFiles(state)?.emn.diagnostics?.[0]).toEqual(issue);
    expect(selectIdfFiles(state)?.emn.diagnosticsReport?.warningCount).toBe(1);
    expect(selectIdfFiles(state)?.emp?.diagnostics).toEqual([issue]);
  });

  it("warns about a missing library file and imports without outlines", async () => {
    host.files.set("/b/ctrl.emn", fixture("pic_programmer_mm.emn"));
    host.picked = "/b/ctrl.emn";
    const h = deps();
    await handleImportIdfClick(h.deps);
    expect(h.toasts).toEqual([
      "warning EMP file not found: ctrl.emp \u2014 3D geometry will be missing. It was looked for beside ctrl.emn; the parts are drawn as plain blocks.",
    ]);
    expect(h.log).toContain("[info] No EMP file found. 3D geometry will be missing.");
    expect(h.log).toContain("[warning] EMP file not found: ctrl.emp \u2014 3D geometry will be missing.");
    const project = useWorkspaceStore.getState().pcbProject;
    // Said with the board on screen, not before the import starts.
    expect(h.warnedWith).toEqual([project]);
    expect(Object.keys(project?.instances ?? {})).toHaveLength(56);
    expect(project?.board.drilledHoles).toHaveLength(245);
  });

  it("loads the project without matching when the library cannot be read", async () => {
    host.files.set("/b/StickHub_thou.emn", fixture("StickHub_thou.emn"));
    host.files.set("/b/StickHub_thou.emp", fixture("StickHub_thou.emp"));
    host.picked = "/b/StickHub_thou.emn";
    host.parts = new Error("database is locked");
    const h = deps();
    await handleImportIdfClick(h.deps);
    const said =
      "Thermal matching skipped: The part library could not be read (database is locked), so no part was matched. Library > Refresh From Library matches them once it can be read.";
    expect(h.toasts).toEqual([`warning ${said}`]);
    expect(h.log).toContain(`[warning] ${said}`);
    const state = useWorkspaceStore.getState();
    // Said with the project on screen.
    expect(h.warnedWith).toEqual([state.pcbProject]);
    expect(state.libraryCount).toBeNull();
    expect(Object.values(state.pcbProject?.parts ?? {}).every((part) => part.match === undefined)).toBe(true);
    expect(state.importedFileName).toBe("StickHub_thou.emn");
  });

  it.each<[string, () => void, string[]]>([
    ["a cancelled dialog does nothing", () => (host.picked = null), []],
    [
      "a file that is not .emn is refused",
      () => {
        host.picked = "/b/board.txt";
        host.files.set("/b/board.txt", "x");
      },
      ["error Invalid file: Please select an .emn board file."],
    ],
    [
      "a panel file chosen as a board is named for what it is",
      () => {
        host.picked = "/b/panel.emn";
        host.files.set("/b/panel.emn", '.HEADER\nPANEL_FILE 3.0 "tool" 2024/01/01.12:00:00 1\n"panel" THOU\n.END_HEADER\n');
      },
      ["error Invalid file: panel.emn is an IDF panel file, not a board file. Please select the board's .emn file."],
    ],
    [
      "a file of random bytes without an IDF header is refused",
      () => {
        host.picked = "/b/noise.emn";
        let seed = 7;
        host.files.set("/b/noise.emn", Uint8Array.from({ length: 4096 }, () => (seed = (seed * 1103515245 + 12345) % 2 ** 31) >>> 23));
      },
      ["error Invalid file: noise.emn has no IDF header (.HEADER with BOARD_FILE), so it is not an IDF board file. Nothing was imported."],
    ],
    [
      "a text file without an IDF header is refused",
      () => {
        host.picked = "/b/notes.emn";
        host.files.set("/b/notes.emn", "0 0 0 0\n.PLACEMENT\n\"P\" \"N\" R1\n1 1 0 0 TOP PLACED\n.END_PLACEMENT\n");
      },
      ["error Invalid file: notes.emn has no IDF header (.HEADER with BOARD_FILE), so it is not an IDF board file. Nothing was imported."],
    ],
    ...[
      ["board", "/b/wide.emn", "wide.emn", "little-endian", [0xff, 0xfe]],
      ["library", "/b/wide.emp", "wide.emp", "big-endian", []],
    ].map(([which, path, name, order, mark]): [string, () => void, string[]] => [
      `a ${which} file in ${order} UTF-16 is refused naming its encoding`,
      () => {
        host.picked = "/b/wide.emn";
        const header = '.HEADER\nBOARD_FILE 3.0 "tool" 2024/01/01.12:00:00 1\n"wide" MM\n.END_HEADER\n';
        const codes = [...header].map((c) => c.charCodeAt(0));
        host.files.set("/b/wide.emn", header);
        host.files.set("/b/wide.emp", ".HEADER\n.END_HEADER\n");
        host.files.set(
          path as string,
          Uint8Array.from([...(mark as number[]), ...codes.flatMap((code) => (order === "little-endian" ? [code, 0] : [0, code]))]),
        );
      },
      [
        `error Invalid file: ${name} is written in UTF-16 (${order}); an IDF file is read as UTF-8 or Windows-1252, so nothing was imported. Save it as UTF-8 and import it again.`,
      ],
    ]),
    [
      "a dialog that fails outside the desktop host",
      () => (host.picked = new Error("The desktop host is not available")),
      ["error Failed to load EMN file: Error: The desktop host is not available"],
    ],
    ["an unreadable board file", () => (host.picked = "/gone.emn"), ["error Failed to load EMN file: No such file or directory (os error 2)"]],
    ...[
      ["its header alone", ""],
      ["its header and 1 MB of NUL bytes", `${"\0".repeat(1000)}\n`.repeat(1000)],
      ["its header and empty outline and placement sections", ".BOARD_OUTLINE MCAD\n1.6\n.END_BOARD_OUTLINE\n.PLACEMENT\n.END_PLACEMENT\n"],
    ].map(([what, rest]): [string, () => void, string[]] => [
      `a board file holding ${what} is no board`,
      () => {
        host.picked = "/b/empty.emn";
        host.files.set("/b/empty.emn", `.HEADER\nBOARD_FILE 3.0 "tool" 2024/01/01.12:00:00 1\n"board" MM\n.END_HEADER\n${rest}`);
      },
      [
        "error IDF import failed: empty.emn: The board file holds no board outline and no component placement, so there is no board to import. The open project stays as it was.",
      ],
    ]),
  ])("%s, leaving the open project", async (_name, arrange, toasts) => {
    const before = testProject();
    useWorkspaceStore.getState().setPcbProject(before);
    arrange();
    const h = deps();
    await handleImportIdfClick(h.deps);
    expect(h.toasts).toEqual(toasts);
    expect(useWorkspaceStore.getState().pcbProject).toBe(before);
    expect(h.deps.resetProjectLifecycleState).not.toHaveBeenCalled();
    expect(useWorkspaceStore.getState().sourceSession).toBeNull();
    expect(h.log.filter((line) => line.includes("Processing complete!"))).toEqual([]);
    // What the notice told is in the log too.
    expect(h.log.filter((line) => line.startsWith("[error] "))).toEqual(toasts.map((toast) => `[error] ${toast.slice("error ".length)}`));
  });

  it.each([
    ["a part number of 10 million characters", `"PKG" "${"P".repeat(10_000_000)}" U1\n1 1 0 0 TOP PLACED\n`, "Line 6 is longer than 4096 characters (10000011)"],
    ["a reference designator over a code's bound", `"PKG" "PN" "${"R".repeat(300)}"\n1 1 0 0 TOP PLACED\n`, "Line 1 of the placements: Reference designator is longer than 256 characters (300)"],
  ])("refuses a board file holding %s, naming it, and keeps the open project", async (_what, placements, reason) => {
    const before = testProject();
    useWorkspaceStore.getState().setPcbProject(before);
    host.picked = "/b/long.emn";
    host.files.set("/b/long.emn", `.HEADER\nBOARD_FILE 3.0 "tool" 2024/01/01.12:00:00 1\n"board" MM\n.END_HEADER\n.PLACEMENT\n${placements}.END_PLACEMENT\n`);
    const h = deps();
    await handleImportIdfClick(h.deps);
    expect(h.toasts).toEqual([`error IDF import failed: long.emn: Error: The board file is not read: ${reason}.`]);
    expect(useWorkspaceStore.getState().pcbProject).toBe(before);
    expect(h.deps.resetProjectLifecycleState).not.toHaveBeenCalled();
  });

  it("says in its notice that a board cut in the middle of a section imported with errors", async () => {
    // StickHub_mm cut after a placement's definition line: that placement has no location and
    // the placement section no end marker.
    const cut = fixture("StickHub_mm.emn").split("\n").slice(0, 126).join("\n");
    host.files.set("/b/cut.emn", cut);
    host.files.set("/b/cut.emp", fixture("StickHub_mm.emp"));
    host.picked = "/b/cut.emn";
    const h = deps();
    await handleImportIdfClick(h.deps);
    const said = "cut.emn imported with 2 errors: The board may be incomplete: see Tool > Diagnostics for each error and its line.";
    expect(h.toasts).toEqual([`warning ${said}`]);
    expect(h.log).toContain(`[warning] ${said}`);
    expect(h.log.filter((line) => line.includes("Processing complete!"))).toEqual([]);
    expect(Object.keys(useWorkspaceStore.getState().pcbProject?.instances ?? {})).toHaveLength(43);
  });

  it("never takes the thickness left in the field from an earlier board", async () => {
    useWorkspaceStore.getState().setThickness("1.5748"); // pre-filled from sample_board
    host.files.set("/b/StickHub_mm.emn", fixture("StickHub_mm.emn"));
    host.picked = "/b/StickHub_mm.emn";
    await handleImportIdfClick(deps().deps);
    expect(useWorkspaceStore.getState().pcbProject?.board.thicknessMm).toBeCloseTo(1.6, 10);
    expect(useWorkspaceStore.getState().thickness).toBe("1.6");
  });

  it("applies a thickness typed after this file was chosen; the stackup keeps the file's", async () => {
    host.files.set("/b/StickHub_mm.emn", fixture("StickHub_mm.emn"));
    host.picked = "/b/StickHub_mm.emn";
    const h = deps();
    await handleImportIdfClick(typingWhileMatching(h.deps, "2"));
    const board = useWorkspaceStore.getState().pcbProject?.board;
    expect(board?.thicknessMm).toBe(2);
    expect(sumLayerThickness(board?.stackup?.layers ?? [])).toBeCloseTo(1.6, 9);
  });

  it("keeps the file's thickness when the typed one is no number, and says why", async () => {
    host.files.set("/b/StickHub_mm.emn", fixture("StickHub_mm.emn"));
    host.picked = "/b/StickHub_mm.emn";
    const h = deps();
    await handleImportIdfClick(typingWhileMatching(h.deps, "1,2"));
    expect(useWorkspaceStore.getState().pcbProject?.board.thicknessMm).toBeCloseTo(1.6, 10);
    expect(h.log).toContain(
      '[warning] The typed board thickness is not used: "1,2" is not a number: write decimals with a point (1.2). The board file\'s thickness stays.',
    );
  });
});

describe("runIdfImport", () => {
  it("asks for a board file when called without one", async () => {
    const h = deps();
    await runIdfImport(null, h.deps);
    expect(h.log).toEqual(["[error] Please select a project folder containing EMN file"]);
  });

  it("reports a failure inside the import and keeps the open project and its file", async () => {
    const before = testProject();
    useWorkspaceStore.getState().setPcbProject(before);
    const unreadable = { emnFileName: "b.emn", empFileName: null, empText: null, empPath: "b.emp", empFound: false } as IdfFilePair;
    Object.defineProperty(unreadable, "emnText", {
      get() {
        throw new Error("read failed");
      },
    });
    const h = deps();
    await runIdfImport(unreadable, h.deps);
    expect(h.log.at(-1)).toBe("[error] Processing Error: Error: read failed");
    // The log is not on screen: the failure is said there too.
    expect(h.toasts).toEqual(["error IDF import failed: b.emn: Error: read failed"]);
    expect(useWorkspaceStore.getState().pcbProject).toBe(before);
    expect(useWorkspaceStore.getState().isProcessing).toBe(false);
    expect(h.deps.resetProjectLifecycleState).not.toHaveBeenCalled();
  });

  it("builds through the page's builder when it has one, and keeps the open project when that fails", async () => {
    const before = testProject();
    useWorkspaceStore.getState().setPcbProject(before);
    const pair = { emnFileName: "b.emn", emnText: fixture("StickHub_mm.emn"), empFileName: null, empText: null, empPath: "b.emp", empFound: false, emnEncoding: "utf-8", empEncoding: "utf-8" } as IdfFilePair;
    const h = deps();
    const buildProject = vi.fn(async () => {
      throw new Error("The IDF import worker stopped before it answered");
    });
    await runIdfImport(pair, { ...h.deps, buildProject });
    expect(buildProject).toHaveBeenCalledWith(expect.objectContaining({ emnText: pair.emnText, emnFileName: "b.emn", empText: null }));
    expect(h.log.at(-1)).toBe("[error] Processing Error: Error: The IDF import worker stopped before it answered");
    expect(h.toasts).toEqual(["error IDF import failed: b.emn: Error: The IDF import worker stopped before it answered"]);
    expect(useWorkspaceStore.getState().pcbProject).toBe(before);
  });
});
