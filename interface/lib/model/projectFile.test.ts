import { readFileSync } from "node:fs";
import { describe, expect, it, vi } from "vitest";
import { fixturePath, readIdfFixture } from "../../fixtures.mjs";
import { updateInstances } from "../componentList/instanceEdits";
import { buildIdfProject } from "../idf/importProject";
import { matchProjectToLibrary } from "../matching/matchParts";
import { buildOdbProject } from "../odb/odbProject";
import { parseOdbPreview } from "../odb/preview";
import { updatePart } from "../propertyEditor/partEdits";
import { BOARD_VALUE_RANGES, rangeRefusal, type ValueRange } from "../core/fieldRange";
import { buildDefaultStackup } from "../stackup/stackup";
import { hideOtherInstances, setActiveFlag } from "../view2d/selectionEdits";
import { normalizePcbProject } from "./normalize";
import {
  findProjectStructureFault,
  findWrittenProjectFault,
  formatUtcStamp,
  INVALID_STRUCTURE_MESSAGE,
  loadOvprojProject,
  ovprojStem,
  PROJECT_FIELD_RANGES,
  projectDigest,
  readOvprojText,
  resolveDefaultOvprojPath,
  saveOvprojProject,
  TOO_DEEP_MESSAGE,
  UNSUPPORTED_VERSION_MESSAGE,
  writeOvprojText,
  type ProjectFileHost,
} from "./projectFile";
import { testProject } from "../../testSupport/model/testProjects";
import { serializeOvprojDocument } from "../../testSupport/model/testOvprojText";
import type { ProjectPayload } from "./types";

const NOW = new Date("2026-01-31T08:05:09.123Z");

// A parsed file as the cases reach into it, at any depth.
// eslint-disable-next-line @typescript-eslint/no-explicit-any -- parsed JSON, mutated freely by the cases
type Doc = Record<string, any>;

function fileText(mutate: (document: Doc) => void = () => {}): string {
  const project = testProject();
  project.board.stackup = buildDefaultStackup(1.6);
  const document = JSON.parse(serializeOvprojDocument(project, NOW)) as Doc;
  mutate(document);
  return JSON.stringify(document);
}

/** A host over an in-memory file system; every call is recorded in order. */
function fakeHost(files: Record<string, string> = {}, settings: Record<string, string | null> = { databasePath: "/data/db" }) {
  const calls: string[] = [];
  const host: ProjectFileHost & { files: Record<string, string>; calls: string[] } = {
    files,
    calls,
    readTextFile: vi.fn(async (path: string) => {
      calls.push("read " + path);
      if (!(path in files)) throw "No such file or directory (os error 2)";
      return files[path];
    }),
    writeTextFile: vi.fn(async (path: string, pieces: readonly string[]) => {
      calls.push("write " + path);
      files[path] = pieces.join("");
      return null;
    }),
    pathExists: vi.fn(async (path: string) => path in files),
    pickOvprojSavePath: vi.fn(async (name: string) => {
      calls.push("dialog " + name);
      return "/picked/" + name;
    }),
    getDbSettings: vi.fn(async () => settings),
    touchRecentProject: vi.fn(async (path: string) => void calls.push("recent " + path)),
    touchWorkspaceProject: vi.fn(async (path: string, reason: string) => void calls.push(`workspace ${path} ${reason}`)),
    updateWorkspaceProjectSourceFormat: vi.fn(async (path: string, format: string | null) => void calls.push(`format ${path} ${format}`)),
    setActiveProjectPath: vi.fn(async (path: string | null) => {
      calls.push("active " + path);
      return path === null ? null : "/canonical" + path;
    }),
  };
  return host;
}

/** A valid file whose metadata holds `nested` (JSON text, built without recursion). */
function fileTextWith(nested: string): string {
  return fileText((doc) => (doc.project.metadata.extra = "@")).replace('"@"', nested);
}
const arrays = (depth: number) => "[".repeat(depth) + "]".repeat(depth);
const objects = (depth: number) => '{"a":'.repeat(depth) + "0" + "}".repeat(depth);

describe("readOvprojText", () => {
  it.each([
    ["arrays 10,000 deep", arrays(10_000)],
    ["objects 10,000 deep", objects(10_000)],
    ["arrays just past the bound", arrays(200)],
  ])("refuses %s with a clear message", (_kind, nested) => {
    expect(readOvprojText(fileTextWith(nested))).toEqual({ ok: false, message: TOO_DEEP_MESSAGE });
  });

  it("reads a file nested as deep as a project may be, and brackets inside texts do not count", () => {
    expect(readOvprojText(fileTextWith(arrays(150))).ok).toBe(true);
    expect(readOvprojText(fileText((doc) => (doc.project.metadata.notes = "[".repeat(500) + '\\"{'))).ok).toBe(true);
  });

  it("accepts a valid file and the earlier schema word, answering the current word", () => {
    for (const schema of ["ostravane.ovproj", "pelliform-bridge.ovproj"]) {
      const reading = readOvprojText(fileText((doc) => (doc.schema = schema)));
      expect(reading.ok).toBe(true);
      if (reading.ok) {
        expect(reading.document.schema).toBe("ostravane.ovproj");
        expect(reading.document.savedAt).toBe("2026-01-31T08:05:09.123Z");
      }
    }
  });

  const at = (where: string) => `${INVALID_STRUCTURE_MESSAGE} at ${where}`;
  it.each<[string, (doc: Doc) => void, string]>([
    ["a wrong schema, even with a wrong version", (doc) => ((doc.schema = "other"), (doc.version = 4)), at("schema")],
    ["a missing schema", (doc) => delete doc.schema, at("schema")],
    ["version 4", (doc) => (doc.version = 4), UNSUPPORTED_VERSION_MESSAGE],
    ["version 6", (doc) => (doc.version = 6), UNSUPPORTED_VERSION_MESSAGE],
    ['version "5"', (doc) => (doc.version = "5"), UNSUPPORTED_VERSION_MESSAGE],
    ["a missing version", (doc) => delete doc.version, UNSUPPORTED_VERSION_MESSAGE],
    ["an unknown partId", (doc) => (doc.project.instances.R1.partId = "nope"), at('project.instances["R1"].partId')],
    ["a partId that is an inherited key", (doc) => (doc.project.instances.R1.partId = "constructor"), at('project.instances["R1"].partId')],
    ["a hole without owner", (doc) => delete doc.project.board.drilledHoles[0].owner, at("project.board.drilledHoles[0].owner")],
    ["a hole plated PTX", (doc) => (doc.project.board.drilledHoles[0].plating = "PTX"), at("project.board.drilledHoles[0].plating")],
    ["a layer of type core", (doc) => (doc.project.board.stackup.layers[0].type = "core"), at("project.board.stackup")],
    ["a point with angle null", (doc) => (doc.project.board.outlineLoops[0][1].angle = null), at("project.board.outlineLoops[0][1].angle")],
    ["a point without id", (doc) => delete doc.project.board.outlineLoops[0][0].id, at("project.board.outlineLoops[0][0].id")],
    ["metadata as an array", (doc) => (doc.project.metadata = []), at("project.metadata")],
    ["project as an array", (doc) => (doc.project = []), at("project")],
    ["thickness as text", (doc) => (doc.project.board.thicknessMm = "1.6"), at("project.board.thicknessMm")],
    ["a part without thermal", (doc) => delete doc.project.parts["R0603::RES"].thermal, at('project.parts["R0603::RES"].thermal')],
    ["a part with a text height", (doc) => (doc.project.parts["R0603::RES"].heightMm = "1"), at('project.parts["R0603::RES"].heightMm')],
    ["a geometry point without y", (doc) => (doc.project.parts["R0603::RES"].geometry = [[{ x: 1 }]]), at('project.parts["R0603::RES"].geometry[0][0].y')],
    ["an instance with active null", (doc) => (doc.project.instances.R1.active = null), at('project.instances["R1"].active')],
    ["an unknown placement status", (doc) => (doc.project.instances.R1.placementStatus = "GLUED"), at('project.instances["R1"].placementStatus')],
    ["a section of an unknown kind", (doc) => (doc.project.board.sections = [{ kind: "notes", owner: "MCAD", lines: [] }]), at("project.board.sections[0].kind")],
    ["stats without height", (doc) => (doc.project.board.stats = { width: 1 }), at("project.board.stats")],
  ])("refuses %s", (_name, mutate, message) => {
    expect(readOvprojText(fileText(mutate))).toEqual({ ok: false, message });
  });

  it.each<[string, (doc: Doc) => void]>([
    ["unknown keys", (doc) => ((doc.project.instances.R1.note = 1), (doc.project.board.outlineLoops[0][0].extra = "x"))],
    ["anything inside metadata", (doc) => (doc.project.metadata = { sourceFormat: 7 })],
    ["a legacy routeOutline section", (doc) => (doc.project.board.sections = [{ kind: "routeOutline", owner: "ECAD", lines: ["a"] }])],
    ["a board without stackup", (doc) => delete doc.project.board.stackup],
  ])("accepts %s", (_name, mutate) => {
    expect(readOvprojText(fileText(mutate)).ok).toBe(true);
  });

  // One long text would be laid out and copied by every view that shows it: the file is
  // refused naming the field, its bound and its length.
  const long = (count: number) => "x".repeat(count);
  it.each<[string, (doc: Doc) => void, string]>([
    ["a source file name of 10 million characters", (doc) => (doc.project.metadata.sourceFileName = long(10_000_000)), "project.metadata.sourceFileName, which is longer than 4096 characters (10000000)"],
    ["a part number over the code bound", (doc) => (doc.project.parts["R0603::RES"].partNumber = long(257)), 'project.parts["R0603::RES"].partNumber, which is longer than 256 characters (257)'],
    ["a description over the text bound", (doc) => (doc.project.parts["R0603::RES"].description = long(4097)), 'project.parts["R0603::RES"].description, which is longer than 4096 characters (4097)'],
    ["a hole association over the code bound", (doc) => (doc.project.board.drilledHoles[0].assoc = long(300)), "project.board.drilledHoles[0].assoc, which is longer than 256 characters (300)"],
    ["a kept section line over the text bound", (doc) => (doc.project.board.sections = [{ kind: "placeKeepout", owner: "MCAD", lines: ["TOP 1", long(5000)] }]), "project.board.sections[0].lines[1], which is longer than 4096 characters (5000)"],
    ["a stackup layer name over the text bound", (doc) => (doc.project.board.stackup.layers[1].name = long(4097)), "project.board.stackup.layers[1].name, which is longer than 4096 characters (4097)"],
    ["an unknown member's text", (doc) => (doc.project.instances.R1.note = long(4097)), 'project.instances["R1"].note, which is longer than 4096 characters (4097)'],
    // A code holds no control character, wherever it stands: as the part library and the readers refuse them.
    ["a designator holding an escape", (doc) => (doc.project.instances.R1.refDes = "R\u001b1"), 'project.instances["R1"].refDes, which holds a control character (U+001B)'],
    ["a hole's owner holding a line feed", (doc) => (doc.project.board.drilledHoles[0].owner = "EC\nAD"), "project.board.drilledHoles[0].owner, which holds a control character (U+000A)"],
    [
      "an instance key of 10 million characters",
      (doc) => (doc.project.instances = { [long(10_000_000)]: doc.project.instances.R1 }),
      `project.instances["${long(60)}\u2026"] (its key), which is longer than 4096 characters (10000000)`,
    ],
  ])("refuses %s, naming it", (_name, mutate, where) => {
    expect(readOvprojText(fileText(mutate))).toEqual({ ok: false, message: at(where) });
  });

  // The board's numbers outside the ranges a board has are refused by name, as the library's are.
  const valueTable = JSON.parse(readFileSync(fixturePath("cases/part_value_bounds.json"), "utf8")) as {
    boardRanges: Record<string, ValueRange & { refusal: string }>;
    projectFields: Record<string, string>;
    boardCases: { name: string; at: (string | number)[]; value: number; refusal: string | null }[];
  };
  const pathText = (at: readonly (string | number)[]) =>
    at.map((step, index) => (typeof step === "number" ? `[${step}]` : index === 1 && at[0] !== "board" ? `[${JSON.stringify(step)}]` : `.${step}`)).join("");

  it("holds the board's ranges, their words and the range of every field of the table of cases", () => {
    const ranges = Object.fromEntries(Object.entries(BOARD_VALUE_RANGES).map(([field, range]) => [field, { ...range, refusal: rangeRefusal(range) }]));
    expect(ranges).toEqual(valueTable.boardRanges);
    expect(PROJECT_FIELD_RANGES).toEqual(valueTable.projectFields);
  });

  it.each(valueTable.boardCases.map((c) => [c.name, c] as const))("%s", (_name, { at: path, value, refusal }) => {
    const text = fileText((doc) => {
      doc.project.parts["R0603::RES"].geometry = [[{ x: 0, y: 0 }, { x: 1, y: 0 }, { x: 1, y: 1 }]];
      const holder = path.slice(0, -1).reduce<Doc>((inner, step) => inner[step], doc.project);
      holder[path[path.length - 1]] = value;
    });
    const reading = readOvprojText(text);
    if (refusal === null) expect(reading.ok).toBe(true);
    else expect(reading).toEqual({ ok: false, message: at(`project${pathText(path)}: ${refusal}`) });
  });

  it("counts characters, not UTF-16 units: 256 emoji are a part number within the bound", () => {
    expect(readOvprojText(fileText((doc) => (doc.project.parts["R0603::RES"].partNumber = "\u{1F600}".repeat(256)))).ok).toBe(true);
  });

  it("skips a UTF-8 byte-order mark at the start, as editors on Windows write it", () => {
    expect(readOvprojText("\ufeff" + fileText()).ok).toBe(true);
  });

  it("names the parser's error for text that is not JSON", () => {
    const reading = readOvprojText("{ nope");
    expect(reading.ok).toBe(false);
    if (!reading.ok) expect(reading.message).toMatch(/^Invalid \.ovproj JSON: SyntaxError: /);
  });
});

describe("findProjectStructureFault", () => {
  it("says where the project breaks the rules", () => {
    const project = testProject() as unknown as Doc;
    project.instances.R2.x = Number.NaN;
    expect(findProjectStructureFault(project)).toBe('instances["R2"].x');
    expect(findProjectStructureFault(testProject())).toBeNull();
  });
});

describe("serializeOvprojDocument", () => {
  it("writes schema, version, savedAt and project in this order with 2-space indentation and no final line break", () => {
    const text = serializeOvprojDocument(testProject(), NOW);
    expect(Object.keys(JSON.parse(text))).toEqual(["schema", "version", "savedAt", "project"]);
    expect(text.startsWith('{\n  "schema": "ostravane.ovproj",\n  "version": 5,\n  "savedAt": "2026-01-31T08:05:09.123Z"')).toBe(true);
    expect(text.endsWith("}")).toBe(true);
  });
});

/** The small project changed by `change`, as a loose document: the cases put in what the types forbid. */
function changed(change: (project: Doc) => void): ProjectPayload {
  const project = testProject() as unknown as Doc;
  project.board.stackup = buildDefaultStackup(1.6);
  change(project);
  return project as unknown as ProjectPayload;
}

const noPause = () => Promise.resolve();

/** Many placements, holes and points: lists and maps across many batches, a text of several pieces. */
function longProject(project: Doc): void {
  for (let index = 0; index < 6000; index += 1) {
    project.instances[`U${index}`] = { ...project.instances.R1, refDes: `U${index}`, x: index / 7, powerDissipationW: index % 3 === 0 ? undefined : 0.5 };
  }
  project.board.drilledHoles = Array.from({ length: 3000 }, (_, index) => ({ ...project.board.drilledHoles[0], x: index * 0.01 }));
  project.board.outlineLoops[0] = Array.from({ length: 2000 }, (_, index) => ({ x: Math.cos(index), y: Math.sin(index), id: index }));
}

describe("writeOvprojText", () => {
  // Each a project that JSON.stringify writes in its own way somewhere.
  const CASES: [string, (project: Doc) => void][] = [
    ["the small project as it is", () => {}],
    [
      "NaN, infinities and -0 in entries, lists and members",
      (p) => {
        p.instances.R1.x = Number.NaN;
        p.instances.R2.y = Number.POSITIVE_INFINITY;
        p.board.drilledHoles[0].dia = Number.NEGATIVE_INFINITY;
        p.board.thicknessMm = Number.NaN;
        p.parts["R0603::RES"].heightMm = -0;
      },
    ],
    [
      "keys set to undefined, functions and symbols",
      (p) => {
        p.instances.R1.z = undefined;
        p.instances.R4 = undefined;
        p.parts.later = () => 1;
        p.board.stats = undefined;
        p.metadata.units = Symbol("mm");
        p.board.sections = [undefined, () => 0, Symbol("s")];
        p.instances.R2 = { ...p.instances.R2, refDes: undefined };
      },
    ],
    [
      "empty maps and lists",
      (p) => {
        p.instances = {};
        p.parts = {};
        p.board.outlineLoops = [];
        p.board.drilledHoles = [];
        p.board.sections = [];
        p.metadata = {};
      },
    ],
    ["a map of more than a batch whose every entry is left out", (p) => (p.instances = Object.fromEntries(Array.from({ length: 600 }, (_, i) => [`U${i}`, undefined])))],
    [
      "keys that need escapes, keys JSON orders first and a key named __proto__",
      (p) => {
        const instance = p.instances.R1;
        p.instances = JSON.parse(`{"z": 1, "10": 2, "2": 3, "__proto__": 4, "a\\"b\\\\c": 5, "line\\nbreak\\u2028": 6, "\\u0000": 7}`);
        for (const key of Object.keys(p.instances)) p.instances[key] = { ...instance, refDes: key };
        p.parts = JSON.parse(`{"__proto__": ${JSON.stringify(p.parts["R0603::RES"])}}`);
      },
    ],
    [
      "other scripts, emoji and lone surrogates",
      (p) => {
        p.instances.R1.refDes = "板😀\ud800";
        p.instances["😀"] = { ...p.instances.R2, side: "\udc00x" };
        p.metadata.sourceFileName = "ä\u2028\u2029.emn";
      },
    ],
    [
      "values with toJSON: dates, entries and whole lists and maps",
      (p) => {
        p.metadata.when = new Date(0);
        p.instances.R1 = { toJSON: (key: string) => ({ key }) };
        p.instances.R2 = { toJSON: () => undefined };
        p.board.sections = { toJSON: () => [1, 2] };
        p.parts = { toJSON: (key: string) => key };
        p.board.outlineLoops = [[{ x: 1, y: 2, id: 1, at: new Date(1) }]];
        const named = { toJSON: (key: string) => ({ key }) };
        const gone = { toJSON: () => undefined };
        p.board.drilledHoles = Array.from({ length: 600 }, (_, index) => (index === 300 ? named : index === 301 ? gone : { index, named }));
      },
    ],
    [
      "objects JSON writes by their own keys: a Map, a class's object, boxed values",
      (p) => {
        p.parts = new Map([["a", 1]]);
        p.instances.R1 = Object.assign(Object.create({ inherited: 1 }), { own: 2 });
        p.board.thicknessMm = new Number(1.6);
        p.metadata.units = new String("MM");
        p.board.sections = [new Boolean(false)];
      },
    ],
    [
      "holes in lists, unknown members, a project not of the project's shape",
      (p) => {
        // eslint-disable-next-line no-sparse-arrays -- a list with holes, as JSON writes them
        p.board.drilledHoles = [, , p.board.drilledHoles[0]];
        p.board.extra = [[[]], {}, { a: [{}] }];
        p.extra = null;
        p.board.outlineLoops = "flat";
        p.instances = [p.instances.R1, p.instances.R2];
      },
    ],
    ["long lists and maps", longProject],
  ];

  it.each(CASES)("writes serializeOvprojDocument's text for %s", async (_name, change) => {
    const project = changed(change);
    const written = await writeOvprojText(project, NOW, noPause);
    expect(written.pieces.join("")).toBe(serializeOvprojDocument(project, NOW));
  });

  it.each<[string, unknown]>([
    ["the document", null],
    ["its members", { metadata: "x" }],
    ["a list", []],
  ])("writes a project that is %s's own kind of value as JSON does", async (_name, project) => {
    const written = await writeOvprojText(project as ProjectPayload, NOW, noPause);
    expect(written.pieces.join("")).toBe(serializeOvprojDocument(project as ProjectPayload, NOW));
  });

  it("refuses what JSON refuses: a project holding itself, a big integer", async () => {
    const looped = changed((p) => (p.metadata.self = p));
    await expect(writeOvprojText(looped, NOW, noPause)).rejects.toThrow(TypeError);
    await expect(writeOvprojText(changed((p) => (p.instances.R1.x = 1n)), NOW, noPause)).rejects.toThrow(TypeError);
  });

  it("writes real boards as the one call does", async () => {
    const idf = (stem: string) =>
      normalizePcbProject(buildIdfProject({ emnText: readIdfFixture(`${stem}.emn`), emnFileName: `${stem}.emn`, empText: readIdfFixture(`${stem}.emp`) }).project);
    const odb = async (name: string) =>
      normalizePcbProject(buildOdbProject(await parseOdbPreview(new File([readFileSync(fixturePath(`odb/${name}`))], name), { rotationMode: "auto" }), name).project);
    const projects = [idf("StickHub_mm"), idf("pic_programmer_thou"), idf("sample_board"), await odb("altium_stage.tgz"), await odb("kicad_kitchen_sink.tgz")];
    for (const project of projects) {
      expect((await writeOvprojText(project, NOW, noPause)).pieces.join("")).toBe(serializeOvprojDocument(project, NOW));
    }
  }, 30_000);

  // Each edit makes its new maps from the key lists of the maps it starts from; the file
  // must still list every key in the order JSON gives them, integer-like designators first.
  it.each<[string, (project: ProjectPayload) => ProjectPayload]>([
    ["one placement's power typed in", (project) => updateInstances(project, ["U3000"], { powerDissipationW: 2.5 })],
    ["an integer-like designator made inactive", (project) => setActiveFlag(project, ["42"], false)],
    ["every other placement hidden", (project) => hideOtherInstances(project, ["1", "U7"])],
    ["a part's power typed in", (project) => updatePart(project, "R0603::RES", { defaultPowerW: 0.25 })],
    ["a library sync", (project) => matchProjectToLibrary(project, [{ partNumber: "R0603", power: 0.1 }])],
  ])("writes the project after %s as the one call does, and the project before as it was", async (_name, edit) => {
    const before = changed((p) => {
      longProject(p);
      for (const key of ["42", "1", "7"]) p.instances[key] = { ...p.instances.R1, refDes: key };
    });
    // Written once before the edit, as an autosave does: the writer has listed its maps.
    const textBefore = (await writeOvprojText(before, NOW, noPause)).pieces.join("");
    const after = edit(before);
    expect(after).not.toBe(before);
    const written = await writeOvprojText(after, NOW, noPause);
    expect(written.pieces.join("")).toBe(serializeOvprojDocument(after, NOW));
    expect(await findWrittenProjectFault(after, noPause)).toBeNull();
    expect((await writeOvprojText(before, NOW, noPause)).pieces.join("")).toBe(textBefore);
    expect(textBefore).toBe(serializeOvprojDocument(before, NOW));
    expect(written.digest).not.toBe(await projectDigest(before));
  });

  it("gives the page a turn between batches once a turn is spent, and the text stays the same", async () => {
    const project = changed(longProject);
    let clock = 0;
    // Every step spends a whole turn.
    vi.spyOn(performance, "now").mockImplementation(() => (clock += 8));
    const pause = vi.fn(noPause);
    try {
      const written = await writeOvprojText(project, NOW, pause);
      expect(written.pieces.join("")).toBe(serializeOvprojDocument(project, NOW));
      expect(written.pieces.length).toBeGreaterThan(1);
    } finally {
      vi.restoreAllMocks();
    }
    // 6000 instances and 3000 holes: some 40 batches of 256, a turn after each.
    expect(pause.mock.calls.length).toBeGreaterThan(30);
  });
});

describe("findWrittenProjectFault", () => {
  // The project as the page holds it; where opening the file written from it finds the fault.
  it.each<[string, (project: Doc) => void, string | null]>([
    ["a valid project", () => {}, null],
    ["NaN in an instance", (p) => (p.instances.R2.x = Number.NaN), 'instances["R2"].x'],
    ["an optional key set to undefined, left out", (p) => ((p.instances.R1.z = undefined), (p.board.sections = undefined)), null],
    ["a required key set to undefined", (p) => (p.instances.R3.active = undefined), 'instances["R3"].active'],
    ["an instance of a part JSON leaves out", (p) => (p.parts["R0603::RES"] = undefined), 'instances["R1"].partId'],
    ["a date for an instance", (p) => (p.instances.R1 = new Date(0)), 'instances["R1"]'],
    ["an instance with toJSON giving a valid one", (p) => (p.instances.R1 = { toJSON: () => ({ ...testProject().instances.R1 }) }), null],
    [
      "an instance whose x is inherited, which JSON leaves out",
      (p) => {
        const own = { ...p.instances.R1 };
        delete own.x;
        p.instances.R1 = Object.assign(Object.create({ x: 1 }), own);
      },
      'instances["R1"].x',
    ],
    ["a boxed thickness, which JSON writes as a number", (p) => (p.board.thicknessMm = new Number(1.6)), null],
    ["an infinite hole diameter", (p) => (p.board.drilledHoles[0].dia = Number.POSITIVE_INFINITY), "board.drilledHoles[0].dia"],
    // eslint-disable-next-line no-sparse-arrays -- a hole in the list reads back as null
    ["a hole in the hole list", (p) => (p.board.drilledHoles = [, p.board.drilledHoles[0]]), "board.drilledHoles[0]"],
    ["an outline point with NaN angle", (p) => (p.board.outlineLoops[0][2].angle = Number.NaN), "board.outlineLoops[0][2].angle"],
    ["stats with NaN height", (p) => (p.board.stats = { width: 1, height: Number.NaN }), "board.stats"],
    ["a stackup layer of NaN thickness", (p) => (p.board.stackup.layers[0].thickness = Number.NaN), "board.stackup"],
    ["instances as a Map, which JSON writes as {}", (p) => (p.instances = new Map([["R1", p.instances.R1]])), null],
    ["metadata set to undefined", (p) => (p.metadata = undefined), "metadata"],
    ["a part geometry point without y", (p) => (p.parts["R0603::RES"].geometry = [[{ x: 1, y: undefined }]]), 'parts["R0603::RES"].geometry[0][0].y'],
    ["faults in the holes, the thickness and an instance: the first in the rules' order", (p) => ((p.instances.R1.x = Number.NaN), (p.board.thicknessMm = Number.NaN), (p.board.drilledHoles[0].x = Number.NaN)), "board.drilledHoles[0].x"],
    ["a long project, one instance broken", (p) => (longProject(p), (p.instances.U5999.side = 1)), 'instances["U5999"].side'],
    ["a part number over its bound", (p) => (p.parts["R0603::RES"].partNumber = "P".repeat(300)), 'parts["R0603::RES"].partNumber, which is longer than 256 characters (300)'],
    // Every number the file gives the model is held to its range, and every code to the rule of codes, before a save as on opening.
    ["a rotation of 1e300", (p) => (p.instances.R1.rotation = 1e300), 'instances["R1"].rotation: Rotation must be a number from -36000 to 36000 degrees'],
    ["a part's height of -3", (p) => (p.parts["R0603::RES"].heightMm = -3), 'parts["R0603::RES"].heightMm: Height must be a number from 0 to 1000 mm'],
    ["an instance's power of 1e300 W", (p) => (p.instances.R2.powerDissipationW = 1e300), 'instances["R2"].powerDissipationW: Power must be a number from 0 to 10000 W'],
    ["a designator holding an escape", (p) => (p.instances.R1.refDes = "R\u001b1"), 'instances["R1"].refDes, which holds a control character (U+001B)'],
    ["a package holding a NUL", (p) => (p.parts["R0603::RES"].packageType = "R\u00000603"), 'parts["R0603::RES"].packageType, which holds a control character (U+0000)'],
  ])("%s", async (_name, change, where) => {
    const project = changed(change);
    const opened = JSON.parse(serializeOvprojDocument(project, NOW)) as Doc;
    expect(findProjectStructureFault(opened.project)).toBe(where);
    expect(await findWrittenProjectFault(project, noPause)).toBe(where);
  });
});

describe("projectDigest", () => {
  it("is one for one content: another object, another save time, keys JSON leaves out", async () => {
    const project = changed(() => {});
    const same = changed((p) => ((p.instances.R1 = { ...p.instances.R1, z: undefined }), (p.metadata.note = undefined)));
    expect(await projectDigest(same, noPause)).toBe(await projectDigest(project, noPause));
    const at = (date: Date) => writeOvprojText(structuredClone(project), date, noPause);
    expect((await at(NOW)).digest).toBe((await at(new Date(0))).digest);
    expect((await at(NOW)).digest).toBe(await projectDigest(project, noPause));
  });

  it.each<[string, (project: Doc) => void]>([
    ["a placement moved by a thousandth", (p) => (p.instances.R2.x += 0.001)],
    ["a part renamed", (p) => (p.parts["R0603::RES"].partNumber = "R0603A")],
    ["one hole more", (p) => p.board.drilledHoles.push(p.board.drilledHoles[0])],
    ["a key set that was left out", (p) => (p.instances.R1.z = 0)],
    ["two placements swapped in order", (p) => (p.instances = { R2: p.instances.R2, R1: p.instances.R1, R3: p.instances.R3 })],
  ])("changes with %s", async (_name, change) => {
    expect(await projectDigest(changed(change), noPause)).not.toBe(await projectDigest(changed(() => {}), noPause));
  });
});

describe("ovprojStem", () => {
  it.each([
    ["DEMO.emn", "DEMO"],
    ["board.v2.emn", "board.v2"],
    ["/home/u/boards/ctrl.emn", "ctrl"],
    ["C:\\pcb\\..\\evil.tgz", "evil"],
    ["archive", "archive"],
    ["", "project"],
    [undefined, "project"],
    ["dir/", "project"],
  ])("%j → %s", (name, stem) => {
    expect(ovprojStem(name)).toBe(stem);
  });
});

describe("formatUtcStamp", () => {
  it("writes yyyyMMdd_HHmmss in UTC", () => {
    expect(formatUtcStamp(NOW)).toBe("20260131_080509");
  });
});

describe("resolveDefaultOvprojPath", () => {
  it.each<[string, Record<string, string | null>, Record<string, string>, string | null]>([
    ["the database folder", { databasePath: "/data/db/" }, {}, "/data/db/DEMO.ovproj"],
    ["a Windows folder with trailing backslash", { databasePath: "D:\\Lib\\" }, {}, "D:\\Lib\\DEMO.ovproj"],
    ["the default folder when none is set", { databasePath: "  ", defaultDatabasePath: "/home/u/.ostravane" }, {}, "/home/u/.ostravane/DEMO.ovproj"],
    ["a stamp when the name exists", { databasePath: "D:\\Lib\\" }, { "D:\\Lib\\DEMO.ovproj": "" }, "D:\\Lib\\DEMO_20260131_080509.ovproj"],
    [
      "a counter when the stamped name exists too",
      { databasePath: "/d" },
      { "/d/DEMO.ovproj": "", "/d/DEMO_20260131_080509.ovproj": "", "/d/DEMO_20260131_080509_2.ovproj": "" },
      "/d/DEMO_20260131_080509_3.ovproj",
    ],
    ["nothing without a folder", { databasePath: null, defaultDatabasePath: "" }, {}, null],
  ])("uses %s", async (_name, settings, files, expected) => {
    expect(await resolveDefaultOvprojPath("DEMO", fakeHost(files, settings), NOW)).toBe(expected);
  });

  // A board named with 234 characters: its dated name would pass 255 bytes, so the stem is
  // shortened and autosave still has a name to write.
  it("keeps every name within 255 bytes for a long board name", async () => {
    const stem = ovprojStem(`${"b".repeat(234)}.emn`);
    const files = { [`/d/${stem}.ovproj`]: "" };
    const path = (await resolveDefaultOvprojPath(stem, fakeHost(files, { databasePath: "/d" }), NOW)) as string;
    const name = path.slice("/d/".length);
    expect(new TextEncoder().encode(name).length).toBeLessThanOrEqual(255);
    expect(name).toMatch(/^b+_20260131_080509\.ovproj$/);
  });

  it("gives nothing when the host fails", async () => {
    const host = fakeHost();
    host.getDbSettings = async () => {
      throw "settings unreadable";
    };
    expect(await resolveDefaultOvprojPath("DEMO", host, NOW)).toBeNull();
  });
});

describe("saveOvprojProject", () => {
  const demo = (): ProjectPayload => ({ ...testProject(), metadata: { sourceFormat: "idf", sourceFileName: "DEMO.emn" } });

  it("writes a never-saved project to the default path, then records it in order", async () => {
    const host = fakeHost();
    const saved = await saveOvprojProject({ project: demo(), saveAs: false, activeProjectPath: null }, host, NOW);
    expect(saved).toEqual({
      targetPath: "/data/db/DEMO.ovproj",
      activeProjectPath: "/canonical/data/db/DEMO.ovproj",
      savedDigest: await projectDigest(demo()),
      warnings: [],
    });
    expect(host.calls).toEqual([
      "write /data/db/DEMO.ovproj",
      "recent /data/db/DEMO.ovproj",
      "workspace /data/db/DEMO.ovproj saved",
      "format /data/db/DEMO.ovproj idf",
      "active /data/db/DEMO.ovproj",
    ]);
  });

  it("names the existing file a first save had to write beside, and only then", async () => {
    const host = fakeHost({ "/data/db/DEMO.ovproj": "{}" });
    const saved = await saveOvprojProject({ project: demo(), saveAs: false, activeProjectPath: null }, host, NOW);
    expect(saved).toMatchObject({ targetPath: "/data/db/DEMO_20260131_080509.ovproj", besideExisting: "/data/db/DEMO.ovproj" });
    expect(host.files["/data/db/DEMO.ovproj"]).toBe("{}");
    const again = await saveOvprojProject({ project: demo(), saveAs: false, activeProjectPath: saved!.targetPath }, host, NOW);
    expect(again).not.toHaveProperty("besideExisting");
  });

  it("saves to the active path, and asks for a path on Save As", async () => {
    const host = fakeHost();
    await saveOvprojProject({ project: demo(), saveAs: false, activeProjectPath: "/p/a.ovproj" }, host, NOW);
    expect(host.calls[0]).toBe("write /p/a.ovproj");
    const asked = await saveOvprojProject({ project: demo(), saveAs: true, activeProjectPath: "/p/a.ovproj" }, host, NOW);
    expect(host.calls).toContain("dialog DEMO.ovproj");
    expect(asked?.targetPath).toBe("/picked/DEMO.ovproj");
  });

  it("offers project.ovproj for a project without source file name, when there is no default folder", async () => {
    const host = fakeHost({}, { databasePath: null });
    const project = { ...testProject(), metadata: {} };
    await saveOvprojProject({ project, saveAs: false, activeProjectPath: null }, host, NOW);
    expect(host.calls[0]).toBe("dialog project.ovproj");
  });

  it("answers null without writing when the dialog is cancelled", async () => {
    const host = fakeHost();
    host.pickOvprojSavePath = async () => null;
    expect(await saveOvprojProject({ project: demo(), saveAs: true, activeProjectPath: null }, host, NOW)).toBeNull();
    expect(host.writeTextFile).not.toHaveBeenCalled();
  });

  it("refuses to write a project that opening would refuse, leaving the file as it was", async () => {
    const host = fakeHost({ "/p/a.ovproj": "old" });
    const broken = demo();
    broken.instances.R1 = { ...broken.instances.R1, partId: "missing" };
    await expect(saveOvprojProject({ project: broken, saveAs: false, activeProjectPath: "/p/a.ovproj" }, host, NOW)).rejects.toThrow(
      /not saved.*instances\["R1"\]/,
    );
    const notANumber = demo();
    notANumber.board = { ...notANumber.board, thicknessMm: Number.NaN };
    await expect(saveOvprojProject({ project: notANumber, saveAs: false, activeProjectPath: "/p/a.ovproj" }, host, NOW)).rejects.toThrow(
      /board\.thicknessMm/,
    );
    expect(host.files["/p/a.ovproj"]).toBe("old");
  });

  it("fails with the command's text when the write fails, recording nothing", async () => {
    const host = fakeHost();
    host.writeTextFile = async () => {
      throw "Permission denied (os error 13)";
    };
    await expect(saveOvprojProject({ project: demo(), saveAs: false, activeProjectPath: "/p/a.ovproj" }, host, NOW)).rejects.toBe(
      "Permission denied (os error 13)",
    );
    expect(host.touchRecentProject).not.toHaveBeenCalled();
  });

  it("counts the save as done when the bookkeeping fails afterwards: warnings, and the target as active path", async () => {
    const host = fakeHost();
    host.touchWorkspaceProject = async () => {
      throw "workspace index unreadable";
    };
    host.setActiveProjectPath = async () => {
      throw "settings unwritable";
    };
    const saved = await saveOvprojProject({ project: demo(), saveAs: false, activeProjectPath: "/p/a.ovproj" }, host, NOW);
    expect(saved).toMatchObject({
      targetPath: "/p/a.ovproj",
      activeProjectPath: "/p/a.ovproj",
      savedDigest: await projectDigest(demo()),
      warnings: ["workspace index unreadable", "settings unwritable"],
    });
    expect(host.updateWorkspaceProjectSourceFormat).toHaveBeenCalledWith("/p/a.ovproj", "idf");
    expect(host.files["/p/a.ovproj"]).toBeDefined();
  });
});

describe("loadOvprojProject", () => {
  it("round-trips a saved project: the same project, normalised, with its digest", async () => {
    const host = fakeHost();
    const project = { ...testProject(), metadata: { sourceFormat: "odb" as const, sourceFileName: "x.tgz" } };
    project.board.stackup = buildDefaultStackup(1.6);
    await saveOvprojProject({ project, saveAs: false, activeProjectPath: "/p/x.ovproj" }, host, NOW);
    host.calls.length = 0;
    const loaded = await loadOvprojProject("/p/x.ovproj", host);
    expect(loaded.document.project).toEqual(project);
    expect(await projectDigest(loaded.document.project)).toBe(await projectDigest(project));
    expect(loaded.activeProjectPath).toBe("/canonical/p/x.ovproj");
    expect(host.calls).toEqual([
      "read /p/x.ovproj",
      "recent /p/x.ovproj",
      "workspace /p/x.ovproj opened",
      "format /p/x.ovproj odb",
      "active /p/x.ovproj",
    ]);
  });

  it("sends a null source format for a project without one, and opens an earlier-schema file", async () => {
    const host = fakeHost({ "/p/old.ovproj": fileText((doc) => ((doc.schema = "pelliform-bridge.ovproj"), (doc.project.metadata = {}))) });
    const loaded = await loadOvprojProject("/p/old.ovproj", host);
    expect(loaded.document.schema).toBe("ostravane.ovproj");
    expect(host.calls).toContain("format /p/old.ovproj null");
  });

  it.each([
    ["a refused structure", fileText((doc) => (doc.project.instances.R1.partId = "x")), 'Error: Invalid .ovproj file structure at project.instances["R1"].partId'],
    ["a refused version", fileText((doc) => (doc.version = 4)), "Error: " + UNSUPPORTED_VERSION_MESSAGE],
  ])("fails on %s before recording anything", async (_name, text, message) => {
    const host = fakeHost({ "/p/bad.ovproj": text });
    await expect(loadOvprojProject("/p/bad.ovproj", host)).rejects.toSatisfy((error) => String(error) === message);
    expect(host.touchRecentProject).not.toHaveBeenCalled();
  });

  it("refuses a file nested too deep before recording anything", async () => {
    const host = fakeHost({ "/p/deep.ovproj": fileTextWith(arrays(10_000)) });
    await expect(loadOvprojProject("/p/deep.ovproj", host)).rejects.toSatisfy((error) => String(error) === "Error: " + TOO_DEEP_MESSAGE);
    expect(host.calls).toEqual(["read /p/deep.ovproj"]);
  });

  it("passes the command's text when the file cannot be read", async () => {
    await expect(loadOvprojProject("/p/none.ovproj", fakeHost())).rejects.toBe("No such file or directory (os error 2)");
  });

  it("opens a valid file whose recording fails, as a save does: warnings, the rest recorded, the file as active path", async () => {
    const demo = (): ProjectPayload => ({ ...testProject(), metadata: { sourceFormat: "idf", sourceFileName: "DEMO.emn" } });
    const host = fakeHost();
    await saveOvprojProject({ project: demo(), saveAs: false, activeProjectPath: "/p/a.ovproj" }, host, NOW);
    host.calls.length = 0;
    host.touchRecentProject = vi.fn(async () => {
      throw "Cannot write settings.json: Read-only file system (os error 30)";
    });
    host.setActiveProjectPath = async () => {
      throw "settings unwritable";
    };
    const loaded = await loadOvprojProject("/p/a.ovproj", host);
    expect(loaded.document.project).toEqual(demo());
    expect(loaded.activeProjectPath).toBe("/p/a.ovproj");
    expect(loaded.warnings).toEqual(["Cannot write settings.json: Read-only file system (os error 30)", "settings unwritable"]);
    expect(host.calls).toEqual(["read /p/a.ovproj", "workspace /p/a.ovproj opened", "format /p/a.ovproj idf"]);
  });
});
