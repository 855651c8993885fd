import { describe, expect, it, vi } from "vitest";
import { buildDefaultStackup } from "../stackup/stackup";
import {
  findProjectStructureFault,
  formatUtcStamp,
  INVALID_STRUCTURE_MESSAGE,
  loadOvprojProject,
  ovprojStem,
  projectSignature,
  readOvprojText,
  resolveDefaultOvprojPath,
  saveOvprojProject,
  serializeOvprojDocument,
  TOO_DEEP_MESSAGE,
  UNSUPPORTED_VERSION_MESSAGE,
  type ProjectFileHost,
} from "./projectFile";
import { testProject } from "./testProjects";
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
    writeTextFile: vi.fn(async (path: string, content: string) => {
      calls.push("write " + path);
      files[path] = content;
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

  it.each<[string, (doc: Doc) => void, string]>([
    ["a wrong schema, even with a wrong version", (doc) => ((doc.schema = "other"), (doc.version = 4)), INVALID_STRUCTURE_MESSAGE],
    ["a missing schema", (doc) => delete doc.schema, INVALID_STRUCTURE_MESSAGE],
    ["version 4", (doc) => (doc.version = 4), UNSUPPORTED_VERSION_MESSAGE],
    ["version 6", (doc) => (doc.version = 6), UNSUPPORTED_VERSION_MESSAGE],
    ['version "5"', (doc) => (doc.version = "5"), UNSUPPORTED_VERSION_MESSAGE],
    ["a missing version", (doc) => delete doc.version, UNSUPPORTED_VERSION_MESSAGE],
    ["an unknown partId", (doc) => (doc.project.instances.R1.partId = "nope"), INVALID_STRUCTURE_MESSAGE],
    ["a partId that is an inherited key", (doc) => (doc.project.instances.R1.partId = "constructor"), INVALID_STRUCTURE_MESSAGE],
    ["a hole without owner", (doc) => delete doc.project.board.drilledHoles[0].owner, INVALID_STRUCTURE_MESSAGE],
    ["a hole plated PTX", (doc) => (doc.project.board.drilledHoles[0].plating = "PTX"), INVALID_STRUCTURE_MESSAGE],
    ["a layer of type core", (doc) => (doc.project.board.stackup.layers[0].type = "core"), INVALID_STRUCTURE_MESSAGE],
    ["a point with angle null", (doc) => (doc.project.board.outlineLoops[0][1].angle = null), INVALID_STRUCTURE_MESSAGE],
    ["a point without id", (doc) => delete doc.project.board.outlineLoops[0][0].id, INVALID_STRUCTURE_MESSAGE],
    ["metadata as an array", (doc) => (doc.project.metadata = []), INVALID_STRUCTURE_MESSAGE],
    ["project as an array", (doc) => (doc.project = []), INVALID_STRUCTURE_MESSAGE],
    ["thickness as text", (doc) => (doc.project.board.thicknessMm = "1.6"), INVALID_STRUCTURE_MESSAGE],
    ["a part without thermal", (doc) => delete doc.project.parts["R0603::RES"].thermal, INVALID_STRUCTURE_MESSAGE],
    ["a part with a text height", (doc) => (doc.project.parts["R0603::RES"].heightMm = "1"), INVALID_STRUCTURE_MESSAGE],
    ["a geometry point without y", (doc) => (doc.project.parts["R0603::RES"].geometry = [[{ x: 1 }]]), INVALID_STRUCTURE_MESSAGE],
    ["an instance with active null", (doc) => (doc.project.instances.R1.active = null), INVALID_STRUCTURE_MESSAGE],
    ["an unknown placement status", (doc) => (doc.project.instances.R1.placementStatus = "GLUED"), INVALID_STRUCTURE_MESSAGE],
    ["a section of an unknown kind", (doc) => (doc.project.board.sections = [{ kind: "notes", owner: "MCAD", lines: [] }]), INVALID_STRUCTURE_MESSAGE],
    ["stats without height", (doc) => (doc.project.board.stats = { width: 1 }), INVALID_STRUCTURE_MESSAGE],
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
    expect(findProjectStructureFault(project)).toBe('instances["R2"]');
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
      savedSignature: projectSignature(demo()),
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
      savedSignature: projectSignature(demo()),
      warnings: ["workspace index unreadable", "settings unwritable"],
    });
    expect(host.updateWorkspaceProjectSourceFormat).toHaveBeenCalledWith("/p/a.ovproj", "idf");
    expect(host.files["/p/a.ovproj"]).toBeDefined();
  });
});

describe("loadOvprojProject", () => {
  it("round-trips a saved project: the same project, normalised, with its signature", async () => {
    const host = fakeHost();
    const project = { ...testProject(), metadata: { sourceFormat: "odb" as const, sourceFileName: "x.tgz" } };
    project.board.stackup = buildDefaultStackup(1.6);
    await saveOvprojProject({ project, saveAs: false, activeProjectPath: "/p/x.ovproj" }, host, NOW);
    host.calls.length = 0;
    const loaded = await loadOvprojProject("/p/x.ovproj", host);
    expect(loaded.document.project).toEqual(project);
    expect(loaded.savedSignature).toBe(projectSignature(project));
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
    ["a refused structure", fileText((doc) => (doc.project.instances.R1.partId = "x")), "Error: Invalid .ovproj file structure"],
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
});
