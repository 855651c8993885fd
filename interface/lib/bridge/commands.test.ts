import { readFileSync } from "node:fs";
import { join } from "node:path";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { fixturePath } from "../../fixtures.mjs";
import * as commands from "./commands";
import { HOST_MISSING_MESSAGE } from "./host";
import { fileTooLargeText, MAX_UPLOAD_BYTES } from "./uploadBound";
import { UPLOAD_FROM } from "./uploads";

interface Call {
  command: string;
  args: Record<string, unknown>;
}

let calls: Call[];
let reply: unknown;

/** Records each call as the host would see it: the argument object after a JSON round trip. */
function installFakeHost() {
  calls = [];
  reply = null;
  vi.stubGlobal("window", {
    __OSTRAVANE_INTERNALS__: {
      windowLabel: "main",
      invoke: vi.fn(async (command: string, args?: Record<string, unknown>) => {
        calls.push({ command, args: JSON.parse(JSON.stringify(args)) });
        return reply;
      }),
      listen: vi.fn(),
    },
  });
}

beforeEach(installFakeHost);
afterEach(() => vi.unstubAllGlobals());

const project = { parts: {}, instances: {}, board: { outlineLoops: [] } };

// [wrapper call, command, argument object as it arrives]
const CASES: [string, () => Promise<unknown>, string, Record<string, unknown>][] = [
  ["getParts()", () => commands.getParts(), "db_get_parts", { q: null }],
  ["getParts(undefined)", () => commands.getParts(undefined), "db_get_parts", { q: null }],
  ["getParts('')", () => commands.getParts(""), "db_get_parts", { q: "" }],
  ["getParts('R1')", () => commands.getParts("R1"), "db_get_parts", { q: "R1" }],
  ["upsertPart", () => commands.upsertPart({ partNumber: "PN1", power: 1.5 }), "db_upsert_part", { part: { partNumber: "PN1", power: 1.5 } }],
  ["deletePart", () => commands.deletePart("PN1"), "db_delete_part", { partNumber: "PN1" }],
  ["batchGetParts", () => commands.batchGetParts(["A", "B"]), "db_batch_get_parts", { partNumbers: ["A", "B"] }],
  ["importPartRows", () => commands.importPartRows([{ partNumber: "A" }, { partNumber: "B\nC" }]), "db_import_rows", { rows: '{"partNumber":"A"}\n{"partNumber":"B\\nC"}\n' }],
  ["getMaterials()", () => commands.getMaterials(), "db_get_materials", { q: null }],
  ["getMaterials('cu')", () => commands.getMaterials("cu"), "db_get_materials", { q: "cu" }],
  [
    "upsertMaterial",
    () => commands.upsertMaterial({ name: "Cu", thermalConductivity: 385, density: 8960, specificHeat: 385, emissivity: 0.2 }),
    "db_upsert_material",
    { material: { name: "Cu", thermalConductivity: 385, density: 8960, specificHeat: 385, emissivity: 0.2 } },
  ],
  ["deleteMaterial", () => commands.deleteMaterial(7), "db_delete_material", { id: 7 }],
  ["getDbSettings", () => commands.getDbSettings(), "settings_get", {}],
  ["takeSetAsideNotes", () => commands.takeSetAsideNotes(), "settings_take_set_aside_notes", {}],
  ["setDbPath()", () => commands.setDbPath(), "settings_set_db_path", { path: null }],
  ["setDbPath('/srv/lib')", () => commands.setDbPath("/srv/lib"), "settings_set_db_path", { path: "/srv/lib" }],
  ["touchRecentProject", () => commands.touchRecentProject("/p/a.ovproj"), "settings_touch_recent_project", { path: "/p/a.ovproj" }],
  ["setActiveProjectPath()", () => commands.setActiveProjectPath(), "settings_set_active_project_path", { path: null }],
  ["setActiveProjectPath(p)", () => commands.setActiveProjectPath("/p/a.ovproj"), "settings_set_active_project_path", { path: "/p/a.ovproj" }],
  ["touchWorkspaceProject", () => commands.touchWorkspaceProject("/p/a.ovproj", "saved"), "workspace_touch_project", { path: "/p/a.ovproj", reason: "saved" }],
  ["removeWorkspaceProject", () => commands.removeWorkspaceProject("/p/a.ovproj"), "workspace_remove_project", { path: "/p/a.ovproj" }],
  [
    "updateWorkspaceProjectMetadata (absent optionals)",
    () => commands.updateWorkspaceProjectMetadata("/p/a.ovproj", undefined, undefined, ["x"]),
    "workspace_update_project_metadata",
    { path: "/p/a.ovproj", sourceFormat: null, notes: null, tags: ["x"] },
  ],
  [
    "updateWorkspaceProjectMetadata",
    () => commands.updateWorkspaceProjectMetadata("/p/a.ovproj", "IDF", "n", []),
    "workspace_update_project_metadata",
    { path: "/p/a.ovproj", sourceFormat: "IDF", notes: "n", tags: [] },
  ],
  [
    "updateWorkspaceProjectSourceFormat()",
    () => commands.updateWorkspaceProjectSourceFormat("/p/a.ovproj"),
    "workspace_update_project_source_format",
    { path: "/p/a.ovproj", sourceFormat: null },
  ],
  ["checkLatestRelease()", () => commands.checkLatestRelease(), "update_check_latest", { channel: null }],
  ["checkLatestRelease('beta')", () => commands.checkLatestRelease("beta"), "update_check_latest", { channel: "beta" }],
  ["appendLog", () => commands.appendLog("error", "boom"), "fs_append_log", { level: "error", message: "boom" }],
  ["getDownloadsDirectory", () => commands.getDownloadsDirectory(), "fs_get_downloads_dir", {}],
  ["openFolder", () => commands.openFolder("/tmp"), "fs_open_folder", { path: "/tmp" }],
  ["openPath", () => commands.openPath("https://example.org"), "fs_open_path", { path: "https://example.org" }],
  ["pathExists", () => commands.pathExists("/tmp/x"), "fs_path_exists", { path: "/tmp/x" }],
  ["readTextFile", () => commands.readTextFile("/tmp/x"), "fs_read_text_file", { path: "/tmp/x" }],
  ["writeTextFile", () => commands.writeTextFile("/tmp/x", "hi"), "fs_write_text_file", { path: "/tmp/x", content: "hi" }],
  ["writeBinaryFile", () => commands.writeBinaryFile("/tmp/x", [0, 255]), "fs_write_binary_file", { path: "/tmp/x", data: [0, 255] }],
  ["writeBinaryFile", () => commands.writeBinaryFile("/tmp/x", Uint8Array.of(0, 255, 10)), "fs_write_binary_file", { path: "/tmp/x", data: "AP8K" }],
  ["writeBase64File", () => commands.writeBase64File("/tmp/x", "AP8K"), "fs_write_binary_file", { path: "/tmp/x", data: "AP8K" }],
  ["copyFile", () => commands.copyFile("/a", "/b"), "fs_copy_file", { sourcePath: "/a", destPath: "/b" }],
  ["moveFile", () => commands.moveFile("/a", "/b"), "fs_move_file", { sourcePath: "/a", destPath: "/b" }],
  ["deleteFile", () => commands.deleteFile("/a"), "fs_delete_file", { path: "/a" }],
  ["pickEmnFile", () => commands.pickEmnFile(), "fs_pick_emn_file", {}],
  ["pickOvprojFile", () => commands.pickOvprojFile(), "fs_pick_ovproj_file", {}],
  ["pickOvprojSavePath", () => commands.pickOvprojSavePath("board.ovproj"), "fs_pick_ovproj_save_path", { defaultFileName: "board.ovproj" }],
  ["pickPngSavePath()", () => commands.pickPngSavePath("v.png"), "fs_pick_png_save_path", { defaultFileName: "v.png", initialDir: null }],
  ["pickPngSavePath(dir)", () => commands.pickPngSavePath("v.png", "/pics"), "fs_pick_png_save_path", { defaultFileName: "v.png", initialDir: "/pics" }],
  ["pickExcelSavePath()", () => commands.pickExcelSavePath("Library Template.xlsx"), "fs_pick_excel_save_path", { defaultFileName: "Library Template.xlsx", purpose: "template" }],
  ["pickExcelSavePath(library)", () => commands.pickExcelSavePath("Part Library.xlsx", "library"), "fs_pick_excel_save_path", { defaultFileName: "Part Library.xlsx", purpose: "library" }],
  ["pickStepSavePath", () => commands.pickStepSavePath("board.step"), "fs_pick_step_save_path", { defaultFileName: "board.step" }],
  [
    "exportStepSolidFromProject",
    () => commands.exportStepSolidFromProject(project, "/out/board.step"),
    "export_step_solid_from_project",
    { project, outputPath: "/out/board.step" },
  ],
];

/** The command names of src/main/command_table.cpp: each entry opens with `{"name",`. */
function nativeCommandNames(): Set<string> {
  const source = readFileSync(join(import.meta.dirname, "../../../src/main/command_table.cpp"), "utf8");
  return new Set(Array.from(source.matchAll(/^\s*\{"([a-z_]+)",/gm), (match) => match[1]));
}

// Native commands the interface has no wrapper for.
const NATIVE_ONLY = new Set(["fs_pick_emp_file", "workspace_list_projects"]);

describe("command wrappers", () => {
  it.each(CASES)("%s sends %s with its argument object", async (_name, call, command, args) => {
    await call();
    expect(calls).toEqual([{ command, args }]);
  });

  it("match the names of the native command table", () => {
    const sent = new Set(CASES.map(([, , command]) => command));
    sent.add("fs_save_thermal_model");
    sent.add("fs_read_binary_file");
    const table = nativeCommandNames();
    expect(table.size).toBeGreaterThan(30);
    const unknown = [...sent].filter((command) => !table.has(command));
    const unwrapped = [...table].filter((command) => !sent.has(command) && !NATIVE_ONLY.has(command));
    expect(unknown).toEqual([]);
    expect(unwrapped).toEqual([]);
    for (const command of NATIVE_ONLY) expect(sent.has(command)).toBe(false);
  });

  it("resolve with the reply unchanged, a cancelled dialog with null", async () => {
    reply = [{ id: 1, partNumber: "A" }];
    await expect(commands.getParts()).resolves.toEqual([{ id: 1, partNumber: "A" }]);
    reply = null;
    await expect(commands.pickEmnFile()).resolves.toBeNull();
  });

  it("reject with the host's error value unchanged", async () => {
    const failing = { code: "NETWORK_ERROR", message: "HTTP 500" };
    window.__OSTRAVANE_INTERNALS__!.invoke = async () => Promise.reject(failing);
    await expect(commands.checkLatestRelease()).rejects.toBe(failing);
    window.__OSTRAVANE_INTERNALS__!.invoke = async () => Promise.reject("File does not exist");
    await expect(commands.deleteFile("/nope")).rejects.toBe("File does not exist");
  });
});

describe("getParts", () => {
  const TRANSFER_URL = "ostravane://localhost/.transfer/" + "cd".repeat(32);
  const RECORDS = [{ id: 1, partNumber: "A" }, { id: 2, partNumber: "B", description: "x\ny" }];
  const LINES = new TextEncoder().encode(RECORDS.map((record) => JSON.stringify(record) + "\n").join(""));

  function offerRoad(bytes: Uint8Array) {
    const take = vi.fn((_token: string, done: (buffer: ArrayBuffer | null, failure: string | null) => void) => done(bytes.slice().buffer, null));
    Object.assign(window, { __OSTRAVANE_TAKE_TRANSFER__: take });
    return take;
  }

  it("takes a long list as JSON lines through a transfer", async () => {
    reply = { url: TRANSFER_URL, byteLength: LINES.length, recordLines: 2 };
    const take = offerRoad(LINES);
    await expect(commands.getParts("R")).resolves.toEqual(RECORDS);
    expect(take).toHaveBeenCalledWith("cd".repeat(32), expect.any(Function));
  });

  it("rejects a list that arrived in part", async () => {
    reply = { url: TRANSFER_URL, byteLength: LINES.length, recordLines: 3 };
    offerRoad(LINES);
    await expect(commands.getParts()).rejects.toThrow("The part list arrived incomplete (2 of 3 records).");
  });

  it("and so does batchGetParts, for the host's answer to a long lookup", async () => {
    reply = { url: TRANSFER_URL, byteLength: LINES.length, recordLines: 2 };
    offerRoad(LINES);
    await expect(commands.batchGetParts(["A", "B"])).resolves.toEqual(RECORDS);
    reply = { url: TRANSFER_URL, byteLength: LINES.length, recordLines: 3 };
    await expect(commands.batchGetParts(["A", "B"])).rejects.toThrow("The stored parts arrived incomplete (2 of 3 records).");
  });

  it("shares one read of the whole library among the callers that ask meanwhile, each with a list of its own", async () => {
    reply = [{ id: 1, partNumber: "A" }];
    const [first, second] = await Promise.all([commands.getParts(), commands.getParts(null)]);
    expect(calls).toHaveLength(1);
    expect(first).toEqual(reply);
    expect(second).toEqual(reply);
    expect(first).not.toBe(second);
    // A search is its own read, and a later whole-library read asks again.
    await Promise.all([commands.getParts("A"), commands.getParts("A")]);
    await commands.getParts();
    expect(calls).toHaveLength(4);
  });

  it("does not share a read that started before a change of the library", async () => {
    reply = [];
    const before = commands.getParts();
    const saved = commands.upsertPart({ partNumber: "N" });
    const after = commands.getParts();
    await Promise.all([before, saved, after]);
    expect(calls.map((call) => call.command)).toEqual(["db_get_parts", "db_upsert_part", "db_get_parts"]);
  });
});

describe("importPartRows", () => {
  const rows = (n: number) => Array.from({ length: n }, (_, i) => ({ partNumber: `P${i}` }));
  const linesOf = (args: Record<string, unknown>) => String(args.rows).split("\n").filter(Boolean).map((line) => JSON.parse(line).partNumber);

  it("sends a long list in pieces under one import id, the last piece's answer being the import's", async () => {
    const answers = [{ staged: commands.IMPORT_PIECE_ROWS }, { staged: 2 * commands.IMPORT_PIECE_ROWS }, { imported: 10_001, message: "Imported 10001 parts" }];
    const invoke = window.__OSTRAVANE_INTERNALS__!.invoke as ReturnType<typeof vi.fn>;
    invoke.mockImplementation(async (command: string, args: Record<string, unknown>) => {
      calls.push({ command, args: JSON.parse(JSON.stringify(args)) });
      return answers.shift();
    });
    const changed = vi.fn();
    const stop = commands.onPartLibraryChange(changed);
    const list = rows(2 * commands.IMPORT_PIECE_ROWS + 1);
    await expect(commands.importPartRows(list)).resolves.toEqual({ imported: 10_001, message: "Imported 10001 parts" });
    stop();
    expect(changed).toHaveBeenCalledTimes(1);
    expect(calls.map((c) => c.command)).toEqual(["db_import_rows", "db_import_rows", "db_import_rows"]);
    const pieces = calls.map((c) => c.args.piece as { importId: string; index: number; count: number });
    expect(pieces.map((p) => [p.index, p.count])).toEqual([[0, 3], [1, 3], [2, 3]]);
    expect(new Set(pieces.map((p) => p.importId)).size).toBe(1);
    expect(pieces[0].importId).not.toBe("");
    // Every row once, in order, split at the piece size.
    expect(calls.flatMap((c) => linesOf(c.args))).toEqual(list.map((r) => r.partNumber));
    expect(linesOf(calls[2].args)).toEqual([`P${2 * commands.IMPORT_PIECE_ROWS}`]);
  });

  it("sends a list of one piece or less in one call, without a piece", async () => {
    reply = { imported: commands.IMPORT_PIECE_ROWS, message: "" };
    await commands.importPartRows(rows(commands.IMPORT_PIECE_ROWS));
    expect(calls).toHaveLength(1);
    expect(calls[0].args).not.toHaveProperty("piece");
  });

  it("stops at a failing piece, tells the host to drop the import and rejects with the host's error", async () => {
    const invoke = window.__OSTRAVANE_INTERNALS__!.invoke as ReturnType<typeof vi.fn>;
    invoke.mockImplementation(async (command: string, args: Record<string, unknown>) => {
      calls.push({ command, args: JSON.parse(JSON.stringify(args)) });
      if ((args.piece as { index?: number }).index === 1) throw "database is locked";
      return { staged: 1 };
    });
    const changed = vi.fn();
    const stop = commands.onPartLibraryChange(changed);
    await expect(commands.importPartRows(rows(4 * commands.IMPORT_PIECE_ROWS))).rejects.toBe("database is locked");
    stop();
    expect(changed).toHaveBeenCalledTimes(1);
    const pieces = calls.map((c) => c.args.piece as { importId: string; index?: number; abort?: boolean });
    expect(pieces.map((p) => p.index ?? (p.abort ? "abort" : "?"))).toEqual([0, 1, "abort"]);
    expect(pieces[2].importId).toBe(pieces[0].importId);
  });
});

describe("batchGetParts", () => {
  it("answers an empty list at once without a command", async () => {
    await expect(commands.batchGetParts([])).resolves.toEqual([]);
    expect(calls).toEqual([]);
  });
});

describe("readBinaryFile", () => {
  it.each([
    ["", new Uint8Array([])],
    ["AAf/", new Uint8Array([0, 7, 255])],
    [[0, 7, 255], new Uint8Array([0, 7, 255])],
  ])("turns the answer %j into a byte array", async (answer, expected) => {
    reply = answer;
    const bytes = await commands.readBinaryFile("/f.bin");
    expect(bytes).toBeInstanceOf(Uint8Array);
    expect(bytes).toEqual(expected);
  });

  const TRANSFER_URL = "ostravane://localhost/.transfer/" + "ab".repeat(32);

  it("fetches a transfer's raw bytes from the address the host answered", async () => {
    reply = { url: TRANSFER_URL, byteLength: 3 };
    const fetched = vi.fn(async () => new Response(new Uint8Array([0, 7, 255])));
    vi.stubGlobal("fetch", fetched);
    await expect(commands.readBinaryFile("/a.tgz")).resolves.toEqual(new Uint8Array([0, 7, 255]));
    expect(calls).toEqual([{ command: "fs_read_binary_file", args: { path: "/a.tgz" } }]);
    expect(fetched).toHaveBeenCalledWith(TRANSFER_URL, { cache: "no-store" });
  });

  it.each([
    ["a refused fetch", new Response("gone", { status: 404 }), "did not arrive from the host (status 404)"],
    ["a short body", new Response(new Uint8Array([1, 2])), "arrived incomplete (2 of 3 bytes)"],
  ])("rejects on %s", async (_, response, message) => {
    reply = { url: TRANSFER_URL, byteLength: 3 };
    vi.stubGlobal("fetch", vi.fn(async () => response));
    await expect(commands.readBinaryFile("/a.tgz")).rejects.toThrow(message);
  });

  describe("through the host's own transfer road, where the window offers it", () => {
    function offerRoad(answer: (token: string) => [ArrayBuffer | null, string | null]) {
      const take = vi.fn((token: string, done: (buffer: ArrayBuffer | null, failure: string | null) => void) => {
        const [buffer, failure] = answer(token);
        done(buffer, failure);
      });
      const fetched = vi.fn();
      vi.stubGlobal("fetch", fetched);
      Object.assign(window, { __OSTRAVANE_TAKE_TRANSFER__: take });
      return { take, fetched };
    }

    it("claims the transfer by its token instead of fetching it", async () => {
      reply = { url: TRANSFER_URL, byteLength: 3 };
      const { take, fetched } = offerRoad(() => [new Uint8Array([0, 7, 255]).buffer, null]);
      await expect(commands.readBinaryFile("/a.tgz")).resolves.toEqual(new Uint8Array([0, 7, 255]));
      expect(take).toHaveBeenCalledWith("ab".repeat(32), expect.any(Function));
      expect(fetched).not.toHaveBeenCalled();
    });

    it.each([
      ["a refusal", [null, "This transfer is unknown, used or lapsed."], "did not arrive from the host: This transfer is unknown"],
      ["short bytes", [new Uint8Array([1, 2]).buffer, null], "arrived incomplete (2 of 3 bytes)"],
    ] as const)("rejects on %s", async (_, answer, message) => {
      reply = { url: TRANSFER_URL, byteLength: 3 };
      offerRoad(() => [answer[0], answer[1]]);
      await expect(commands.readBinaryFile("/a.tgz")).rejects.toThrow(message);
    });
  });

  it("passes the command's own error text through unchanged", async () => {
    vi.stubGlobal("window", {
      __OSTRAVANE_INTERNALS__: { invoke: async () => Promise.reject("No such file or directory (os error 2)"), listen: vi.fn() },
    });
    await expect(commands.readBinaryFile("/gone.tgz")).rejects.toBe("No such file or directory (os error 2)");
  });

  it.each([[null], [{ url: TRANSFER_URL }], [42]])("rejects the answer %j, which holds no bytes", async (answer) => {
    reply = answer;
    await expect(commands.readBinaryFile("/f.bin")).rejects.toThrow("holds no file contents");
  });
});

describe("readUtf8File", () => {
  it("reads the file's bytes as UTF-8, keeping a byte-order mark", async () => {
    reply = btoa("\xEF\xBB\xBF{\"a\":\"\xC3\xA4\"}");
    await expect(commands.readUtf8File("/p.ovproj")).resolves.toBe('\uFEFF{"a":"ä"}');
    expect(calls).toEqual([{ command: "fs_read_binary_file", args: { path: "/p.ovproj" } }]);
  });

  it("refuses bytes that are not UTF-8 with the host's text for them", async () => {
    reply = btoa("\xFF\xFE");
    await expect(commands.readUtf8File("/p.ovproj")).rejects.toBe("stream did not contain valid UTF-8");
  });
});

describe("saveThermalModel", () => {
  it("sends the file's name and all its bytes as base64 text", async () => {
    reply = "/home/u/.ostravane/thermal-models/model.ctm";
    const file = new File([new Uint8Array([1, 2, 250])], "model.ctm");
    await expect(commands.saveThermalModel(file)).resolves.toBe(reply);
    expect(calls).toEqual([{ command: "fs_save_thermal_model", args: { fileName: "model.ctm", data: "AQL6" } }]);
  });

  // The table the native upload tests read too: the host's bound and its words for a file over it.
  const bound = JSON.parse(readFileSync(fixturePath("cases/upload_bound.json"), "utf8")) as { maxBytes: number; tooLarge: string };

  it("holds the host's bound and words", () => {
    expect(MAX_UPLOAD_BYTES).toBe(bound.maxBytes);
    expect(fileTooLargeText("model é.step")).toBe(bound.tooLarge.replace("{name}", "model é.step"));
  });

  /** A chosen file that says it holds `size` bytes, whose reading is watched. */
  function chosenFile(size: number) {
    const arrayBuffer = vi.fn(async () => new Uint8Array([1, 2, 250]).buffer);
    return { file: { name: "big.step", size, arrayBuffer } as unknown as File, arrayBuffer };
  }

  it.each([
    ["at the bound is read and sent", bound.maxBytes, null],
    ["one byte over is refused unread and nothing is sent", bound.maxBytes + 1, bound.tooLarge.replace("{name}", "big.step")],
    ["far over is refused unread", 5 * bound.maxBytes, bound.tooLarge.replace("{name}", "big.step")],
  ])("a file %s", async (_name, size, refusal) => {
    reply = "/stored";
    const { file, arrayBuffer } = chosenFile(size);
    if (refusal === null) {
      await expect(commands.saveThermalModel(file)).resolves.toBe("/stored");
      expect(arrayBuffer).toHaveBeenCalledOnce();
      expect(calls.map((call) => call.command)).toEqual(["fs_save_thermal_model"]);
    } else {
      await expect(commands.saveThermalModel(file)).rejects.toThrow(refusal);
      expect(arrayBuffer).not.toHaveBeenCalled();
      expect(calls).toEqual([]);
    }
  });
});

describe("large contents, where the host takes uploads", () => {
  const TOKEN = "ef".repeat(32);
  let given: Uint8Array[][];

  function offerUploads(failure: string | null = null) {
    given = [];
    const give = vi.fn((pieces: readonly (ArrayBuffer | ArrayBufferView)[], done: (token: string | null, failure: string | null) => void) => {
      given.push(pieces.map((piece) => new Uint8Array(piece instanceof ArrayBuffer ? piece : piece.buffer.slice(piece.byteOffset, piece.byteOffset + piece.byteLength))));
      done(failure === null ? TOKEN : null, failure);
    });
    Object.assign(window, { __OSTRAVANE_GIVE_TRANSFER__: give });
  }
  const givenBytes = () => new Uint8Array(given.flat().flatMap((piece) => Array.from(piece)));
  const givenText = () => new TextDecoder().decode(givenBytes());
  const reference = (byteLength: number) => ({ upload: TOKEN, byteLength });

  const longText = "板".repeat(UPLOAD_FROM);
  const longBytes = Uint8Array.from({ length: UPLOAD_FROM }, (_, i) => i % 251);
  const bigProject = { parts: { R: { partNumber: "x".repeat(UPLOAD_FROM) } }, instances: {}, board: {} };

  // [wrapper call, command, argument object as it arrives, the bytes handed over]
  const UPLOADS: [string, () => Promise<unknown>, string, Record<string, unknown>, () => boolean][] = [
    ["writeTextFile", () => commands.writeTextFile("/p/a.ovproj", longText), "fs_write_text_file",
      { path: "/p/a.ovproj", content: reference(3 * UPLOAD_FROM) }, () => givenText() === longText],
    ["writeTextFile of a text in pieces", () => commands.writeTextFile("/p/a.ovproj", [longText, "", "a板"]), "fs_write_text_file",
      { path: "/p/a.ovproj", content: reference(3 * UPLOAD_FROM + 4) }, () => givenText() === longText + "a板"],
    ["writeBinaryFile", () => commands.writeBinaryFile("/p/a.png", longBytes), "fs_write_binary_file",
      { path: "/p/a.png", data: reference(UPLOAD_FROM) }, () => givenBytes().every((byte, i) => byte === longBytes[i])],
    ["writeBase64File", () => commands.writeBase64File("/p/a.xlsx", btoa("w".repeat(UPLOAD_FROM))), "fs_write_binary_file",
      { path: "/p/a.xlsx", data: reference(UPLOAD_FROM) }, () => givenText() === "w".repeat(UPLOAD_FROM)],
    ["saveThermalModel", () => commands.saveThermalModel(new File([longBytes], "m.ctm")), "fs_save_thermal_model",
      { fileName: "m.ctm", data: reference(UPLOAD_FROM) }, () => givenBytes().length === UPLOAD_FROM],
    ["appendLog", () => commands.appendLog("error", longText), "fs_append_log",
      { level: "error", message: reference(3 * UPLOAD_FROM) }, () => givenText() === longText],
    ["exportStepSolidFromProject", () => commands.exportStepSolidFromProject(bigProject, "/out/b.step"), "export_step_solid_from_project",
      { project: reference(JSON.stringify(bigProject).length), outputPath: "/out/b.step" }, () => givenText() === JSON.stringify(bigProject)],
  ];

  it.each(UPLOADS)("%s hands the contents over and names the upload in %s", async (_name, call, command, args, handedOver) => {
    offerUploads();
    reply = command === "fs_save_thermal_model" ? "/stored" : null;
    await call();
    expect(calls).toEqual([{ command, args }]);
    expect(handedOver()).toBe(true);
  });

  it.each(UPLOADS)("%s sends nothing when the upload is refused", async (_name, call) => {
    offerUploads("The host already holds 2048 MB of uploads not yet written; try again once they are done.");
    await expect(call()).rejects.toThrow("The host already holds 2048 MB");
    expect(calls).toEqual([]);
  });

  it("keeps short contents in the message", async () => {
    offerUploads();
    await commands.writeTextFile("/tmp/x", "hi");
    await commands.writeTextFile("/tmp/y", ["h", "i"]);
    await commands.exportStepSolidFromProject(project, "/out/board.step");
    expect(given).toEqual([]);
    expect(calls.map((call) => call.args)).toEqual([
      { path: "/tmp/x", content: "hi" },
      { path: "/tmp/y", content: "hi" },
      { project, outputPath: "/out/board.step" },
    ]);
  });
});

describe("outside the desktop host", () => {
  it("every wrapper rejects, except batchGetParts with an empty list", async () => {
    vi.stubGlobal("window", {});
    for (const [, call] of CASES) {
      await expect(call()).rejects.toThrow(HOST_MISSING_MESSAGE);
    }
    await expect(commands.batchGetParts([])).resolves.toEqual([]);
  });
});
