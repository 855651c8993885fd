// @vitest-environment jsdom
import { readFileSync } from "node:fs";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createEmptyProject } from "../../lib/model";
import type { ProjectPayload } from "../../lib/model";
import { parseEmn, parseEmpDetailed, type IdfDiagnosticsPayload } from "../../lib/idf";
import type { ParsedIdfPair } from "../../lib/model";
import { fixturePath } from "../../fixtures.mjs";

const stemTable = JSON.parse(readFileSync(fixturePath("cases/source_stem_cases.json"), "utf8")) as {
  cases: { name: string | null; stem: string }[];
};

const toast = vi.hoisted(() => ({ success: vi.fn(), error: vi.fn(), info: vi.fn(), warning: vi.fn() }));
vi.mock("sonner", () => ({ toast }));

const {
  createAddLog,
  diagnosticsFileName,
  noticeLogFailureOnce,
  runBuiltinDiagnostics,
  runMenuAction,
  stepBaseName,
  stepFileName,
} = await import("./menuActions");
const { registerShellServices } = await import("./shellServices");
const { NO_SHELL_SERVICES } = await import("../../testSupport/shell/testShellServices");

type Invoke = (command: string, args: Record<string, unknown>) => Promise<unknown>;
function fakeHost(invoke: Invoke) {
  const spy = vi.fn(invoke);
  vi.stubGlobal("__OSTRAVANE_INTERNALS__", { invoke: spy, listen: vi.fn() });
  return spy;
}

beforeEach(() => {
  vi.spyOn(console, "error").mockImplementation(() => {});
  vi.spyOn(console, "info").mockImplementation(() => {});
  vi.spyOn(console, "log").mockImplementation(() => {});
});
afterEach(() => {
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
  vi.clearAllMocks();
  registerShellServices(NO_SHELL_SERVICES);
});

function projectWith(count: number, sourceFileName?: string): ProjectPayload {
  const project = createEmptyProject();
  project.parts.P = { partNumber: "P", thermal: { tim: { enabled: false, thicknessMm: 1, materialName: "TIM-3" }, via: { enabled: false, materialName: "Via-3810" } } };
  for (let i = 0; i < count; i++) {
    project.instances[`R${i}`] = { refDes: `R${i}`, partId: "P", x: 0, y: 0, rotation: 0, side: "TOP", active: true, visible: true };
  }
  if (sourceFileName) project.metadata = { sourceFileName };
  return project;
}

describe("createAddLog", () => {
  it.each([
    ["error", "error"],
    ["success", "info"],
    ["info", "log"],
    ["warning", "log"],
  ] as const)("level %s writes console.%s, then the log file without waiting", async (level, method) => {
    const append = vi.fn(() => Promise.reject("no host"));
    createAddLog(append)("hello", level);
    expect(console[method]).toHaveBeenCalledWith(`[${level}] hello`);
    expect(append).toHaveBeenCalledWith(level, "hello");
  });

  it("defaults to info", () => {
    const append = vi.fn(() => Promise.resolve(null));
    createAddLog(append)("plain");
    expect(append).toHaveBeenCalledWith("info", "plain");
  });

  it("hands every failed write to the failure handler, also one that throws at once", async () => {
    const failures: unknown[] = [];
    const rejecting = createAddLog(() => Promise.reject("Not a directory (os error 20)"), (error) => failures.push(error));
    const throwing = createAddLog(() => {
      throw new Error("no bridge");
    }, (error) => failures.push(error));
    rejecting("a");
    rejecting("b");
    throwing("c");
    await Promise.resolve();
    expect(failures.map(String)).toEqual(["Error: no bridge", "Not a directory (os error 20)", "Not a directory (os error 20)"]);
  });
});

describe("runMenuAction", () => {
  it.each([
    ["an Error", new Error("archive vanished"), "archive vanished"],
    ["a host's text", "Command fs_read_binary_file not allowed by ACL", "Command fs_read_binary_file not allowed by ACL"],
  ])("a handler throwing %s is told in the console, the log file and a notice", async (_kind, thrown, text) => {
    const invoke = fakeHost(async () => null);
    await runMenuAction("Export ODB++", () => Promise.reject(thrown));
    expect(console.error).toHaveBeenCalledWith("Export ODB++ failed:", thrown);
    expect(invoke).toHaveBeenCalledWith("fs_append_log", { level: "error", message: `Export ODB++ failed: ${text}` });
    expect(toast.error).toHaveBeenCalledWith("Export ODB++ failed", { description: text });
  });

  it("says nothing of a handler that completes, and runs the fallback when there is no handler", async () => {
    const invoke = fakeHost(async () => null);
    const fallback = vi.fn();
    await runMenuAction("Import IDF", async () => {});
    await runMenuAction("Import IDF", null, fallback);
    expect(fallback).toHaveBeenCalledOnce();
    expect(invoke).not.toHaveBeenCalled();
    expect(toast.error).not.toHaveBeenCalled();
  });

  it("still shows the notice when the log file cannot be written", async () => {
    const failures: unknown[] = [];
    const addLog = createAddLog(() => Promise.reject("Read-only file system (os error 30)"), (error) => failures.push(error));
    await runMenuAction("Save Project", () => {
      throw new Error("no path");
    }, undefined, { addLog, notices: toast });
    await Promise.resolve();
    expect(failures).toEqual(["Read-only file system (os error 30)"]);
    expect(toast.error).toHaveBeenCalledWith("Save Project failed", { description: "no path" });
  });
});

describe("noticeLogFailureOnce", () => {
  it("says so once per session, and only in the desktop host", () => {
    noticeLogFailureOnce("outside the host");
    expect(toast.warning).not.toHaveBeenCalled();
    fakeHost(async () => null);
    noticeLogFailureOnce("Read-only file system (os error 30)");
    noticeLogFailureOnce("again");
    expect(toast.warning).toHaveBeenCalledTimes(1);
    expect(toast.warning).toHaveBeenCalledWith("Log lines are not being saved", { description: "Read-only file system (os error 30)" });
  });
});

describe("stepBaseName", () => {
  it.each([
    ["board.emn", undefined, "board"],
    ["archive.tar.gz", undefined, "archive"],
    ["name.", undefined, "name."],
    [null, "fromMeta.emn", "fromMeta"],
    [null, undefined, "project"],
    ["/boards/v1.2/board", undefined, "board"],
    // Never a hidden name.
    [".emn", undefined, "project"],
  ])("%j with source %j -> %j", (imported, sourceFileName, expected) => {
    expect(stepBaseName(imported, projectWith(0, sourceFileName))).toBe(expected);
  });

  // The native export names the product and the board solids by the same stem.
  it.each(stemTable.cases)("proposes the STEP file of $name as its stem $stem", ({ name, stem }) => {
    expect(stepFileName(name, null)).toBe(`${stem}.step`);
  });

  it("proposes a STEP name within the file system's 255 bytes, shortened rather than refused", () => {
    const name = stepFileName(`${"b".repeat(300)}.emn`, null);
    expect(name).toBe(`${"b".repeat(250)}.step`);
  });
});

describe("diagnosticsFileName", () => {
  it.each([
    ["board.emn", "board_diagnostics.json"],
    ["BOARD.EMN", "BOARD_diagnostics.json"],
    ["board.idf", "board_diagnostics.json"],
  ])("%s -> %s", (name, expected) => {
    expect(diagnosticsFileName(name)).toBe(expected);
  });
});

describe("runBuiltinDiagnostics", () => {
  const idfFiles: ParsedIdfPair = { emnFileName: "Board.EMN", emn: parseEmn(""), empFileName: "Board.emp", emp: parseEmpDetailed("") };

  function registerReaders() {
    const build = vi.fn((pair: ParsedIdfPair) => ({ report: pair.emnFileName }) as unknown as IdfDiagnosticsPayload);
    registerShellServices({ buildIdfDiagnosticsPayload: build });
    return build;
  }

  function captureDownload() {
    const downloads: { name: string; href: string }[] = [];
    vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(function (this: HTMLAnchorElement) {
      downloads.push({ name: this.download, href: this.href });
    });
    const texts: Blob[] = [];
    vi.spyOn(URL, "createObjectURL").mockImplementation((blob) => {
      texts.push(blob as Blob);
      return "blob:fake";
    });
    const revoke = vi.spyOn(URL, "revokeObjectURL").mockImplementation(() => {});
    return { downloads, texts, revoke };
  }

  it("without a board file reports that nothing is available", async () => {
    const addLog = vi.fn();
    await runBuiltinDiagnostics({ idfFiles: null, addLog });
    expect(addLog).toHaveBeenCalledWith("No diagnostics available yet. Please import an IDF/ODB file first.", "error");
    expect(toast.error).toHaveBeenCalledWith("Diagnostics unavailable", { description: "Please import an IDF or ODB++ file first." });
  });

  it("for a project opened from its file says that the file keeps no import diagnostics", async () => {
    const addLog = vi.fn();
    await runBuiltinDiagnostics({ idfFiles: null, openedProject: "StickHub_mm.emn", addLog });
    const message =
      "The project of StickHub_mm.emn was opened from its project file, which does not keep the diagnostics of its import. Import StickHub_mm.emn again to see them.";
    expect(addLog).toHaveBeenCalledWith(message, "error");
    expect(toast.error).toHaveBeenCalledWith("Diagnostics unavailable", { description: message });
  });

  it("builds the report from both files and offers it as a download", async () => {
    const build = registerReaders();
    const { downloads, texts, revoke } = captureDownload();
    const addLog = vi.fn();
    vi.useFakeTimers({ toFake: ["setTimeout"] });
    try {
      await runBuiltinDiagnostics({ idfFiles, addLog });
      vi.runAllTimers();
    } finally {
      vi.useRealTimers();
    }
    expect(build).toHaveBeenCalledWith(idfFiles);
    expect(downloads).toEqual([{ name: "Board_diagnostics.json", href: "blob:fake" }]);
    expect(revoke).toHaveBeenCalledWith("blob:fake");
    expect(texts[0].type).toBe("application/json");
    expect(await texts[0].text()).toBe(JSON.stringify({ report: "Board.EMN" }, null, 2));
    expect(addLog).toHaveBeenCalledWith("Diagnostics report exported: Board_diagnostics.json", "success");
    expect(toast.success).toHaveBeenCalledWith("Diagnostics exported", { description: "Board_diagnostics.json" });
  });

  it("reports a failure of the report builder as a failed export", async () => {
    registerShellServices({
      buildIdfDiagnosticsPayload: () => {
        throw new Error("bad header");
      },
    });
    const addLog = vi.fn();
    await runBuiltinDiagnostics({ idfFiles, addLog });
    expect(addLog).toHaveBeenCalledWith("Diagnostics export error: bad header", "error");
    expect(toast.error).toHaveBeenCalledWith("Diagnostics export failed", { description: "bad header" });
  });
});
