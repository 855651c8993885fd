import { describe, expect, it } from "vitest";
import { writeArchive } from "../archive/archive";
import { encodeText } from "../archive/archiveEntry";
import { buildOdbDiagnosticsView } from "./diagnosticsView";
import { buildOdbDiagnosticsMetadata } from "./odbProject";
import { parseOdbPreview, previewFromEntries } from "./preview";
import { chooseMainStep, stepScore } from "./product";
import { decideRotationMode, readRotationPreference } from "./rotation";
import { entriesOf } from "../../testSupport/odb/testEntries";

const BOARD = {
  "job/misc/info": "UNITS=MM\nSAVE_APP=Test Writer\n",
  "job/matrix/matrix": "LAYER {\nROW=1\nCONTEXT=BOARD\nTYPE=SIGNAL\nNAME=TOP\n}\n",
  "job/steps/pcb/profile": "UNITS=MM\nOB 0 0 I\nOS 30 0\nOS 30 20\nOS 0 20\nOE\n",
  "job/steps/pcb/layers/comp_+_top/components": "UNITS=MM\nCMP 0 10 5 90 N R1 RES_0603\nCMP 0 12 5 0 N R2 RES_0603\n",
  "job/steps/pcb/eda/data": "UNITS=MM\n# PKG 0\nPKG RES_0603 0.05 -0.8 -0.4 0.8 0.4\n",
};

describe("parseOdbPreview", () => {
  it("reads a small product end to end, reporting its stages in order", async () => {
    const stages: Array<[string, number]> = [];
    const file = new File([writeArchive(entriesOf(BOARD), "job.zip") as BlobPart], "job.zip");
    const result = await parseOdbPreview(file, { onStage: (stage, _message, progress) => stages.push([stage, progress]) });
    expect(result.components.map((c) => [c.refDes, c.packageType, c.sizeX, c.sizeY])).toEqual([
      ["R1", "RES_0603", 1.6, 0.8],
      ["R2", "RES_0603", 1.6, 0.8],
    ]);
    expect(result.pcbStats).toEqual({ width: 30, height: 20, thickness: 0 });
    expect(result.debug).toMatchObject({ sourceStep: "pcb", detectedUnit: "MM", sourceApp: "Test Writer", rotationDecision: "auto:default->raw", placementCandidateCount: 2 });
    expect(result.debug.matchedPlacementPaths).toEqual(["job/steps/pcb/layers/comp_+_top/components"]);
    expect(result.debug.diagnostics.issues.map((i) => i.code)).toEqual(["DRILL_HOLES_MISSING"]);
    expect(stages.map(([stage]) => stage)).toEqual([
      "preview-start", "read-bytes", "bytes-loaded", "zip-start", "zip-done", "archive-loaded", "stackup-parsed",
      "placement-found", "pkg-map", "parsed-components", "components-built",
    ]);
    expect(stages.map(([, progress]) => progress)).toEqual([...stages.map(([, progress]) => progress)].sort((a, b) => a - b));
  });

  it("names in its diagnostics every value it dropped or replaced for being too large or not finite, and lets none into the result", () => {
    const product = {
      ...BOARD,
      "job/steps/pcb/profile": "UNITS=MM\nOB 0 0 I\nOS 30 0\nOS 1e308 10\nOS 30 20\nOS 0 20\nOE\n",
      "job/steps/pcb/layers/comp_+_top/components": "UNITS=MM\nCMP 0 1e308 5 90 N R1 RES_0603\nCMP 0 12 5 1e999 N R2 RES_0603\nCMP REFDES=U7 PKG=SOIC8 x=1e308 y=2.5\n",
      "job/misc/attrlist": "UNITS=MM\n.board_thickness = 1e308\n",
    };
    const result = previewFromEntries(entriesOf(product), "raw");
    expect(result.components.map((c) => [c.refDes, c.x, c.y, c.rotation])).toEqual([["R2", 12, 5, 0]]);
    expect(result.boardOutline[0].map((p) => [p.x, p.y])).toEqual([[0, 0], [30, 0], [30, 20], [0, 20]]);
    expect(result.pcbStats.thickness).toBe(0);
    const named = result.debug.diagnostics.issues.filter((issue) => issue.code.endsWith("_INVALID")).map((issue) => [issue.code, issue.message.replace(/ is .*$/, "")]);
    expect(named).toEqual([
      ["BOARD_COORDINATE_INVALID", "job/steps/pcb/profile line 4: Invalid outline point (OS): x 1e308"],
      ["BOARD_THICKNESS_INVALID", "job/misc/attrlist line 2: Invalid board thickness: 1e308"],
      ["PLACEMENT_COORDINATE_INVALID", "job/steps/pcb/layers/comp_+_top/components line 2: Invalid placement coordinates for R1: x 1e308"],
      ["PLACEMENT_VALUE_INVALID", "job/steps/pcb/layers/comp_+_top/components line 3: Invalid placement values for R2: rotation 1e999"],
      ["PLACEMENT_COORDINATE_INVALID", "job/steps/pcb/layers/comp_+_top/components line 4: Invalid placement coordinates for U7: x 1e308"],
    ]);
    expect(result.debug.diagnostics.errorCount).toBe(3);
    const numbers: number[] = [];
    JSON.stringify(result, (_key, value: unknown) => (typeof value === "number" && numbers.push(value), value));
    expect(numbers.filter((n) => !Number.isFinite(n) || Math.abs(n) > 1e15)).toEqual([]);
  });

  it("names a component at NaN, a rotation of inf and a board thickness of -1.6 as the IDF import names them", () => {
    const product = {
      ...BOARD,
      "job/steps/pcb/layers/comp_+_top/components": "UNITS=MM\nCMP 0 NaN 5 90 N R1 RES_0603\nCMP 0 12 5 inf N R2 RES_0603\n",
      "job/misc/attrlist": "UNITS=MM\n.board_thickness = -1.6\n",
    };
    const result = previewFromEntries(entriesOf(product), "raw");
    expect(result.components.map((c) => [c.refDes, c.rotation])).toEqual([["R2", 0]]);
    expect(result.pcbStats.thickness).toBe(0);
    const named = result.debug.diagnostics.issues.filter((issue) => issue.code.endsWith("_INVALID")).map((issue) => [issue.level, issue.code, issue.message]);
    expect(named).toEqual([
      ["warning", "BOARD_THICKNESS_INVALID", "job/misc/attrlist line 2: Invalid board thickness: -1.6; Board thickness must be a number from 0 to 100 mm; ignored"],
      ["error", "PLACEMENT_COORDINATE_INVALID", "job/steps/pcb/layers/comp_+_top/components line 2: Invalid placement coordinates for R1: x NaN is not a number; component dropped"],
      ["warning", "PLACEMENT_VALUE_INVALID", "job/steps/pcb/layers/comp_+_top/components line 3: Invalid placement values for R2: rotation inf is not a finite number; read as 0"],
    ]);
  });

  it("puts a component layer's components on that layer's side, whatever the folders above it are named", () => {
    const product = Object.fromEntries(Object.entries(BOARD).map(([path, text]) => [path.replace(/^job\//, "robot_top/"), text]));
    product["robot_top/steps/pcb/layers/comp_+_bot/components"] = "UNITS=MM\nCMP 0 20 5 0 N R3 RES_0603\n";
    const result = previewFromEntries(entriesOf(product), "raw");
    expect(result.components.map((c) => [c.refDes, c.side])).toEqual([
      ["R1", "TOP"],
      ["R2", "TOP"],
      ["R3", "BOTTOM"],
    ]);
  });

  it("says so in the diagnostics when the stackup strays more than a tenth from the product's thickness", () => {
    // Two 18 µm copper layers and the 0.3 mm dielectric the top layer's attribute list gives.
    const withThickness = (thickness: string) =>
      previewFromEntries(
        entriesOf({
          ...BOARD,
          "job/matrix/matrix": "LAYER {\nROW=1\nCONTEXT=BOARD\nTYPE=SIGNAL\nNAME=TOP\n}\nLAYER {\nROW=2\nCONTEXT=BOARD\nTYPE=SIGNAL\nNAME=BOT\n}\n",
          "job/steps/pcb/layers/top/attrlist": "UNITS=MM\n.layer_dielectric = 0.3\n.copper_weight = 18\n",
          "job/steps/pcb/layers/bot/attrlist": "UNITS=MM\n.copper_weight = 18\n",
          "job/misc/attrlist": `UNITS=MM\n.board_thickness = ${thickness}\n`,
        }),
        "raw",
      ).debug.diagnostics.issues.filter((issue) => issue.code === "STACKUP_THICKNESS_MISMATCH");
    expect(withThickness("0.391")).toEqual([
      { level: "warning", code: "STACKUP_THICKNESS_MISMATCH", message: "The stackup's layers add up to 0.336 mm, but the product gives a board thickness of 0.391 mm." },
    ]);
    expect(withThickness("0.35")).toEqual([]);
  });

  it("gives a board no thickness, and says so, when it names none and its stackup adds up to none a board has", () => {
    // A dielectric of 150 mm: a stackup no board is built to.
    const result = previewFromEntries(
      entriesOf({
        ...BOARD,
        "job/matrix/matrix": "LAYER {\nROW=1\nCONTEXT=BOARD\nTYPE=SIGNAL\nNAME=TOP\n}\nLAYER {\nROW=2\nCONTEXT=BOARD\nTYPE=SIGNAL\nNAME=BOT\n}\n",
        "job/steps/pcb/layers/top/attrlist": "UNITS=MM\n.layer_dielectric = 150\n.copper_weight = 18\n",
        "job/steps/pcb/layers/bot/attrlist": "UNITS=MM\n.copper_weight = 18\n",
      }),
      "raw",
    );
    expect(result.pcbStats.thickness).toBe(0);
    expect(result.debug.diagnostics.issues.filter((issue) => issue.code === "BOARD_THICKNESS_INVALID").map((issue) => issue.message)).toEqual([
      "The stackup's layers add up to 150.036 mm: Board thickness must be a number from 0 to 100 mm; the board gives no thickness",
    ]);
  });

  it("fails only on an unreadable archive", async () => {
    await expect(parseOdbPreview(new File([encodeText("x") as BlobPart], "job.rar"))).rejects.toThrow("Unsupported archive format: job.rar");
  });
});

describe("previewFromEntries", () => {
  it("raises the issues of a product with only symbols and fonts, in order", () => {
    const { debug, stackup } = previewFromEntries(entriesOf({ "job/fonts/standard": "x", "job/symbols/r1/features": "y" }), "auto");
    expect(debug.diagnostics.issues.map((i) => i.code)).toEqual(["STACKUP_MISSING", "PLACEMENT_FILES_MISSING", "DRILL_HOLES_MISSING", "BOARD_OUTLINE_MISSING", "COMPONENTS_EMPTY"]);
    expect([debug.diagnostics.warningCount, debug.diagnostics.errorCount]).toEqual([3, 2]);
    expect(stackup).toBeNull();
  });

  it("keeps the standard message of DRILL_HOLES_MISSING when no drill pad was read", () => {
    const { debug } = previewFromEntries(entriesOf(BOARD), "raw");
    expect(debug.diagnostics.issues.find((i) => i.code === "DRILL_HOLES_MISSING")?.message).toBe("No drill holes detected from ODB drill layers.");
  });

  it("names each board layer of a TYPE the format does not define, and leaves it out of the stackup", () => {
    const layer = (row: number, name: string, type: string, context = "BOARD") => `LAYER {\nROW=${row}\nCONTEXT=${context}\nTYPE=${type}\nNAME=${name}\n}\n`;
    const matrix = layer(1, "TOP", "SIGNAL") + layer(2, "ASSY_TOP", "ASSEMBLY") + layer(3, "L2", "MIXED") + layer(4, "NOTES", "NOTES", "MISC") + layer(5, "", "") + layer(6, "BOT", "SIGNAL");
    const { debug, stackup } = previewFromEntries(entriesOf({ ...BOARD, "job/matrix/matrix": matrix }), "raw");
    expect(stackup?.layers.map((l) => l.name)).toEqual(["TOP", "L2", "BOT"]);
    expect(debug.diagnostics.issues.filter((i) => i.code === "LAYER_TYPE_UNKNOWN")).toEqual([
      { level: "warning", code: "LAYER_TYPE_UNKNOWN", message: "Board layer ASSY_TOP has TYPE=ASSEMBLY, which is no ODB++ layer type: it is not part of the stackup, and Export ODB++ leaves its folder out." },
      { level: "warning", code: "LAYER_TYPE_UNKNOWN", message: "A board layer without name has no TYPE: it is not part of the stackup, and Export ODB++ leaves its folder out." },
    ]);
  });

  it("reads a product whose files name no unit in inches, and says in its diagnostics that inches were assumed", () => {
    const noUnits = Object.fromEntries(Object.entries(BOARD).map(([path, text]) => [path, text.replace(/^UNITS=MM\n/m, "")]));
    const preview = previewFromEntries(entriesOf(noUnits), "raw");
    expect(preview.debug).toMatchObject({ detectedUnit: "UNKNOWN", productUnit: "INCH", productUnitAssumed: true });
    expect(preview.pcbStats).toMatchObject({ width: 30 * 25.4, height: 20 * 25.4 });
    const NO_HEIGHTS = { directParsed: 0, libraryOrDerived: 0, missing: 0 };
    const metadata = buildOdbDiagnosticsMetadata(preview, "raw", { parts: NO_HEIGHTS, instances: NO_HEIGHTS }, 0);
    const view = buildOdbDiagnosticsView(preview.debug.diagnostics, metadata, "job.zip", new Date(0));
    expect(view.metadata.find((row) => row.label === "ODB Unit")?.value).toBe("INCH (assumed: neither the placement files nor misc/info name a unit)");
    expect(previewFromEntries(entriesOf(BOARD), "raw").debug).toMatchObject({ productUnit: "MM", productUnitAssumed: false });
  });

  it("raises ARCHIVE_EMPTY and PLACEMENT_PARSE_EMPTY where they apply", () => {
    expect(previewFromEntries([], "auto").debug.diagnostics.issues[0].code).toBe("ARCHIVE_EMPTY");
    const { debug } = previewFromEntries(entriesOf({ "job/steps/pcb/eda/data": "UNITS=MM\nnothing here\n" }), "auto");
    expect(debug.diagnostics.issues.map((i) => i.code)).toContain("PLACEMENT_PARSE_EMPTY");
  });

  it("names in its diagnostics each group of entries whose names differ only by letter case, and reads them all", () => {
    const files = { ...BOARD, "job/steps/pcb/eda/DATA": BOARD["job/steps/pcb/eda/data"], "job/Misc/Info": "UNITS=MM\n", "job/MISC/info": "UNITS=MM\n" };
    const { debug } = previewFromEntries(entriesOf(files), "raw");
    expect(debug.totalEntries).toBe(8);
    expect(debug.diagnostics.issues.filter((i) => i.code === "ENTRY_NAMES_COLLIDE")).toEqual([
      {
        level: "warning",
        code: "ENTRY_NAMES_COLLIDE",
        message: 'The entries "job/misc/info", "job/Misc/Info", "job/MISC/info" differ only by letter case: unpacked on Windows or macOS one overwrites the other, and Export ODB++ writes no archive holding them both.',
      },
      {
        level: "warning",
        code: "ENTRY_NAMES_COLLIDE",
        message: 'The entries "job/steps/pcb/eda/data", "job/steps/pcb/eda/DATA" differ only by letter case: unpacked on Windows or macOS one overwrites the other, and Export ODB++ writes no archive holding them both.',
      },
    ]);
    expect(previewFromEntries(entriesOf(BOARD), "raw").debug.diagnostics.issues.some((i) => i.code === "ENTRY_NAMES_COLLIDE")).toBe(false);
  });

  it("names the first 20 groups of entries differing only by case, and counts the rest", () => {
    const files: Record<string, string> = {};
    for (let i = 0; i < 23; i += 1) Object.assign(files, { [`job/extra/f${i}`]: "a", [`job/extra/F${i}`]: "b" });
    const collisions = previewFromEntries(entriesOf(files), "raw").debug.diagnostics.issues.filter((i) => i.code === "ENTRY_NAMES_COLLIDE");
    expect(collisions).toHaveLength(21);
    expect(collisions[20].message).toBe("3 more groups of entries differ only by letter case.");
  });

  it("selects the main step and says so when there are others", () => {
    const messages: string[] = [];
    const files = { ...BOARD, "job/steps/panel/layers/comp_+_top/components": "UNITS=MM\nCMP 0 1 1 0 N P1 X\n" };
    const result = previewFromEntries(entriesOf(files), "auto", (_stage, message) => messages.push(message));
    expect(result.components.map((c) => c.refDes)).toEqual(["R1", "R2"]);
    expect(messages).toContain("Selected main step 'pcb' and ignored panel/other steps.");
    expect(messages).toContain("Found 2 placement candidates in step pcb.");
  });

  it("turns rotations in cw mode", () => {
    expect(previewFromEntries(entriesOf(BOARD), "cw").components.map((c) => c.rotation)).toEqual([270, 0]);
  });

  it("keeps the first 20 matched placement files", () => {
    const files: Record<string, string> = {};
    for (let i = 0; i < 25; i += 1) files[`job/steps/pcb/layers/comp_${i}/components`] = `UNITS=MM\nCMP 0 ${i} 0 0 N R${i} X\n`;
    const { debug, count } = previewFromEntries(entriesOf(files), "auto");
    expect([debug.matchedPlacementPaths.length, count]).toEqual([20, 25]);
  });
});

describe("chooseMainStep", () => {
  it.each([
    [["panel", "pcb"], "pcb"],
    [["main", "main_board"], "main_board"],
    [["board1", "board2"], "board1"],
    [["pcb", "pcb_v2"], "pcb_v2"],
    [[" pcb ", "pcb", ""], "pcb"],
    [["x".repeat(45) + "_pcb", "y".repeat(42) + "_pcb"], "y".repeat(42) + "_pcb"],
    [[], undefined],
  ])("%j gives %s", (names, step) => {
    expect(chooseMainStep(names)).toBe(step);
  });

  it("scores as documented", () => {
    expect(stepScore("pcb")).toBeCloseTo(60.03, 9);
    expect(stepScore("panel")).toBeCloseTo(-199.95, 9);
    expect(stepScore("main_board")).toBeCloseTo(180.1, 9);
  });
});

describe("decideRotationMode", () => {
  it.each([
    ["raw", "FabLink", "manual:raw"],
    ["cw", undefined, "manual:cw"],
    ["auto", "Valor FabLink XE", "auto:fablink->raw"],
    ["auto", "Xpedition Layout 2.1", "auto:layout->raw"],
    ["auto", "KiCad", "auto:default->raw"],
    ["sideways", undefined, "auto:default->raw"],
  ])("%s with %s: %s", (requested, app, decision) => {
    expect(decideRotationMode(requested, app).decision).toBe(decision);
  });
});

describe("readRotationPreference", () => {
  it.each([["raw", "raw"], ["cw", "cw"], ["auto", "auto"], ["CW", "auto"], [null, "auto"]])("%j reads %s", (stored, mode) => {
    expect(readRotationPreference(stored)).toBe(mode);
  });
});
