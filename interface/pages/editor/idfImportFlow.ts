// File > "Import IDF...": choose the board file in the host's dialog, find and read its
// library file, build the project, match it against the part library and put it into the
// store. The old project stays until the new one is complete.

import { typedNumberProblem } from "../../lib/core/numberText";
import { getParts, pathExists, pickEmnFile, readBinaryFile } from "../../lib/bridge";
import { basename, decodeText, utf16ByteOrder, type TextEncoding } from "../../lib/core";
import type { LogLevel } from "../../lib/bridge/types";
import {
  emnBoardThicknessMm,
  empPathCandidates,
  missingEmpText,
  readIdfFileType,
  resolveEmpPath,
  typedThicknessForImport,
  withBoardThickness,
  type IdfImportBuild,
  type IdfImportInput,
} from "../../lib/idf";
import { matchingSkippedNotice, matchProjectWithLibrary, summarizeMatches, type GetParts } from "../../lib/matching";
import { keyedKeys, type ParsedIdfPair } from "../../lib/model";
import { type WorkspaceStore } from "../../components/workspaceStore";
import { importErrorsNotice, noBoardReason } from "../../lib/model/importOutcome";
import { lifecycleErrorText } from "./projectLifecycle";
import { noticeFailure, noticeWarning } from "../../components/shell/failureNotice";

/** The texts of a board file and its library file, named by their last path segment. */
export interface IdfFilePair {
  emnFileName: string;
  emnText: string;
  /** Null when no library file was found. */
  empFileName: string | null;
  empText: string | null;
  emnEncoding: TextEncoding;
  empEncoding: TextEncoding;
  /** The library path derived from the board path (where it was looked for first). */
  empPath: string;
  empFound: boolean;
}

export interface ImportToasts {
  error(title: string, options?: { description?: string }): unknown;
  warning(title: string, options?: { description?: string; duration?: number }): unknown;
}

/** How long the notice of a missing library file stays: it explains what the board shows. */
export const MISSING_EMP_NOTICE_MS = 12_000;

export interface IdfImportDeps {
  getStore: () => WorkspaceStore;
  addLog: (message: string, level?: LogLevel) => void;
  toast: ImportToasts;
  /** Writes a pending autosave of the open project before anything else happens. */
  flushPendingAutosave: () => Promise<void>;
  /** Forgets the open project file, so the new project never overwrites it. */
  resetProjectLifecycleState: () => Promise<void>;
  reportError?: (error: unknown) => void;
  /** Builds the project from the two texts (the page's IDF worker); on this thread when absent. */
  buildProject?: (input: IdfImportInput) => Promise<IdfImportBuild>;
  /** Readies what `buildProject` needs (starts the worker), called before the file dialog opens. */
  prepareBuild?: () => void;
}

/** A file the import will not read, with the sentence that says why. */
export class IdfFileRefusedError extends Error {}

/**
 * The text of an IDF file: UTF-8, or Windows-1252 when the bytes are not valid UTF-8. The
 * bytes come as bytes (a transfer, read off the host's main loop) rather than as one text in
 * a bridge message: a board of a million placements is 64 MB. A file in UTF-16 is refused
 * naming its encoding (`IdfFileRefusedError`): read either way it would be no board at all.
 */
export async function readIdfTextFile(path: string): Promise<{ text: string; encoding: TextEncoding }> {
  const bytes = await readBinaryFile(path);
  const order = utf16ByteOrder(bytes);
  if (order) {
    throw new IdfFileRefusedError(
      `${basename(path)} is written in UTF-16 (${order}); an IDF file is read as UTF-8 or Windows-1252, so nothing was imported. Save it as UTF-8 and import it again.`,
    );
  }
  return decodeText(bytes);
}

type Settled<T> = { ok: true; value: T } | { ok: false; error: unknown };

function settled<T>(promise: Promise<T>): Promise<Settled<T>> {
  return promise.then(
    (value) => ({ ok: true as const, value }),
    (error: unknown) => ({ ok: false as const, error }),
  );
}

/**
 * Reads a board file and its library file, found beside it in whatever letter case.
 * `onFilesAsked` runs once the host has been asked for both (the host reads files one at a
 * time, in the order asked).
 */
export async function loadIdfFilePairFromEmnPath(emnPath: string, onFilesAsked?: () => void): Promise<IdfFilePair> {
  const empPath = resolveEmpPath(emnPath);
  const candidates = empPathCandidates(emnPath);
  // Each question to the host is a round trip, so all are asked at once: the board file, the
  // derived library path (where most boards keep it) and whether each candidate exists. The
  // first candidate in order that exists is the library file; one other than the derived
  // path is read once that is known.
  const emnRead = readIdfTextFile(emnPath);
  const derivedRead = settled(readIdfTextFile(candidates[0]));
  onFilesAsked?.();
  const library = Promise.all(candidates.map((candidate) => pathExists(candidate))).then(async (exists) => {
    const foundIndex = exists.findIndex(Boolean);
    if (foundIndex < 0) return { path: null, text: null };
    const path = candidates[foundIndex];
    if (foundIndex > 0) return { path, text: await readIdfTextFile(path) };
    const derived = await derivedRead;
    if (!derived.ok) throw derived.error;
    return { path, text: derived.value };
  });
  const [emn, { path: foundPath, text: emp }] = await Promise.all([emnRead, library]);
  return {
    emnFileName: basename(emnPath),
    emnText: emn.text,
    empFileName: foundPath === null ? null : basename(foundPath),
    empText: emp ? emp.text : null,
    emnEncoding: emn.encoding,
    empEncoding: emp ? emp.encoding : "utf-8",
    empPath,
    empFound: foundPath !== null,
  };
}

/** The menu handler: dialog, files, checks, then the import. */
export async function handleImportIdfClick(deps: IdfImportDeps): Promise<void> {
  try {
    deps.prepareBuild?.();
    await deps.flushPendingAutosave();
    const path = await pickEmnFile();
    if (!path) return;
    // The part library is asked right after the files, so its answer is here when the
    // project is built.
    let library: GetParts = getParts;
    const pair = await loadIdfFilePairFromEmnPath(path, () => (library = askLibraryAhead()));
    if (!pair.emnFileName.toLowerCase().endsWith(".emn")) {
      noticeFailure("Invalid file", "Please select an .emn board file.", deps);
      return;
    }
    const fileType = readIdfFileType(pair.emnText);
    if (fileType === undefined) {
      // Random bytes, another program's file, a truncated copy: nothing of it would read, and
      // an empty project must not replace the open one.
      noticeFailure(
        "Invalid file",
        `${pair.emnFileName} has no IDF header (.HEADER with BOARD_FILE), so it is not an IDF board file. Nothing was imported.`,
        deps,
      );
      return;
    }
    if (fileType === "PANEL_FILE") {
      noticeFailure("Invalid file", `${pair.emnFileName} is an IDF panel file, not a board file. Please select the board's .emn file.`, deps);
      return;
    }
    await runIdfImport(pair, deps, library);
  } catch (error) {
    if (error instanceof IdfFileRefusedError) {
      noticeFailure("Invalid file", error.message, deps);
      return;
    }
    (deps.reportError ?? console.error)(error);
    noticeFailure("Failed to load EMN file", lifecycleErrorText(error), deps);
  }
}

/** `getParts` asked now, for a later `fetchLibraryRecords`; a failure waits for it unreported. */
function askLibraryAhead(): GetParts {
  const answer = getParts();
  answer.catch(() => undefined);
  return () => answer;
}

/**
 * Lets the page draw (the progress bar, the log) before the next stage, which may hold the
 * script thread for a while on a large board.
 */
function nextPaint(): Promise<void> {
  return new Promise((resolve) => {
    if (typeof requestAnimationFrame === "function" && typeof document !== "undefined" && document.visibilityState === "visible") {
      requestAnimationFrame(() => setTimeout(resolve, 0));
    } else {
      setTimeout(resolve, 0);
    }
  });
}

/**
 * The import of a board file and its library file (or none). `library` answers the part
 * library (by default it is asked when matching starts). Never rejects.
 */
export async function runIdfImport(pair: IdfFilePair | null, deps: IdfImportDeps, library: GetParts = getParts): Promise<void> {
  const { addLog } = deps;
  if (!pair) {
    addLog("Please select a project folder containing EMN file", "error");
    return;
  }
  const store = deps.getStore;
  try {
    store().setIsProcessing(true);
    store().setProgress(0);
    addLog("Starting process...", "info");

    store().setProgress(10);
    addLog("Parsing IDF files...", "info");
    // A build in the worker leaves the page free to draw meanwhile.
    if (!deps.buildProject) await nextPaint();
    const input: IdfImportInput = {
      emnText: pair.emnText,
      emnFileName: pair.emnFileName,
      empText: pair.empText,
      emnEncoding: pair.emnEncoding,
      empEncoding: pair.empEncoding,
    };
    // Without a worker the readers are fetched here, so that the first page's script holds none of them.
    const built = deps.buildProject
      ? await deps.buildProject(input)
      : (await import("../../lib/idf/importProject")).buildIdfProject(input);
    // A file with nothing of a board in it (a header alone, a cut copy) is no board: refused, and
    // the open project stays.
    const noBoard = noBoardReason({ outlineLoops: built.emn.outlineLoops, placementCount: built.emn.components.length }, "The board file");
    if (noBoard) {
      noticeFailure("IDF import failed", `${pair.emnFileName}: ${noBoard}`, { addLog, toast: deps.toast });
      return;
    }
    const files: ParsedIdfPair = {
      emnFileName: pair.emnFileName,
      emn: built.emn,
      empFileName: pair.empFileName,
      emp: built.emp,
      ...(pair.empFound ? {} : { missingEmpFileName: basename(pair.empPath) }),
      importedAt: Date.now(),
    };
    // The thickness field shows this file's thickness; only an edit made from here on is
    // the user's thickness for this board.
    const prefilled = String(emnBoardThicknessMm(built.emn));
    store().setThickness(prefilled);

    store().setProgress(30);
    addLog("Matching components against thermal library...", "info");
    let project = built.project;
    const matched = await matchProjectWithLibrary(project, {
      getParts: library,
      setLibraryCount: store().setLibraryCount,
      // Matching against records holds the page's thread; against none it is quick.
      beforeMatch: (recordCount) => (recordCount > 0 ? nextPaint() : undefined),
    });
    if (matched.ok) {
      project = matched.project;
      const summary = summarizeMatches(project);
      addLog(`Library match: ${summary.matched}/${summary.instances} matched; active by PN: ${summary.active}`, "success");
    }

    const typed = typedThicknessForImport(store().thickness, prefilled);
    if (typed !== undefined) project = withBoardThickness(project, typed);
    const refused = store().thickness !== prefilled ? typedNumberProblem(store().thickness) : null;
    if (refused) addLog(`The typed board thickness is not used: ${refused} The board file's thickness stays.`, "warning");

    store().setProgress(50);
    // Forgotten only now: an import that fails leaves the open project and its file as they were.
    await deps.resetProjectLifecycleState();
    // The files come in with their project: an ODB++ archive imported before is no longer its source.
    store().replaceProject(project, { kind: "idf", files });
    addLog(`IDF Parsed: Found ${keyedKeys(project.instances).length} components`, "success");

    store().setProgress(60);
    if (pair.empText !== null) addLog(`Part geometry loaded from EMP for ${built.outlineCount} parts`, "success");
    else addLog("No EMP file found. 3D geometry will be missing.", "info");

    store().setProgress(100);
    store().setImportedFileName(pair.emnFileName);
    const errorCount = (built.emn.diagnosticsReport?.errorCount ?? 0) + (built.emp?.diagnosticsReport.errorCount ?? 0);
    const withErrors = importErrorsNotice(pair.emnFileName, errorCount);
    if (withErrors) noticeWarning(withErrors.title, withErrors.description, { addLog, toast: deps.toast });
    else addLog("Processing complete! You can now review components and export FloTHERM/FloEFD data.", "success");
    // Said once the project is on screen, whose parts then lack their library values.
    if (!matched.ok) {
      const notice = matchingSkippedNotice(matched.error);
      noticeWarning(notice.title, notice.description, { addLog, toast: deps.toast });
    }
    // Said once the board is on screen, where its plain blocks need the explanation.
    if (!pair.empFound) {
      addLog(`EMP file not found: ${basename(pair.empPath)} \u2014 3D geometry will be missing.`, "warning");
      deps.toast.warning("EMP file not found", {
        description: missingEmpText(basename(pair.empPath), pair.emnFileName),
        duration: MISSING_EMP_NOTICE_MS,
      });
    }
  } catch (error) {
    (deps.reportError ?? console.error)(error);
    const reason = lifecycleErrorText(error);
    addLog(`Processing Error: ${reason}`, "error");
    // The log is not on screen: without a notice the import would end in silence.
    deps.toast.error("IDF import failed", { description: `${pair.emnFileName}: ${reason}` });
  } finally {
    store().setIsProcessing(false);
  }
}
