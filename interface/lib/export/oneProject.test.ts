// One project through every consumer: each real fixture project (IDF and ODB++) and the
// hand-made one shared with the native STEP tests go through every view model and export,
// each output is read back (by our readers, by Debian's idf2vrml and xmllint where they are
// installed), and every one of them must give the same thickness, board outline and
// cut-outs, component count, box of each component within 0.01 mm and thermal values per
// designator, all checked against this file's own reading of the project's geometry (dense
// arc samples, the placement rule written out), not against the program's helpers. A new
// export joins this file or fails it.
import { spawnSync } from "node:child_process";
import { readFileSync } from "node:fs";
import * as XLSX from "@e965/xlsx";
import { strFromU8, unzipSync } from "fflate";
import { describe, expect, it } from "vitest";
import { fixturePath } from "../../fixtures.mjs";
import { entryText, readArchive } from "../archive";
import { buildIdfProject } from "../idf/importProject";
import { normalizePcbProject } from "../model/normalize";
import { effectiveBoardThickness } from "../model/thickness";
import { selectDrillHoles, selectResolvedComponents } from "../model/selectors";
import type { ComponentInstance, GeoPoint, PartDefinition, ProjectPayload } from "../model/types";
import { buildOdbProject } from "../odb/odbProject";
import { parseOdbPreview } from "../odb/preview";
import { buildScene } from "../view2d/scene";
import { layoutComponents } from "../view3d/components";
import { sceneFrame } from "../view3d/camera";
import { boardSolids } from "../view3d/board";
import { buildBoardMesh } from "../view3d/boardMesh";
import { triangulateWithScene } from "../../components/editor/view3d/threeScene";
import { readCmpRecord } from "./cmpRecord";
import { projectThermalTable } from "./common";
import { darRowsOf, exportComponentsExcel } from "./darWorkbook";
import { exportCleanedEcxmlFromCanonicalProject, exportEcxmlFromCanonicalProject, exportThermalPadEcxmlFromCanonicalProject } from "./ecxml";
import { exportFloefdOdbArchive } from "./floefdOdb";
import { exportIdfFromCanonicalProject } from "./idfPair";
import { exportMaterialMapFromCanonicalProject } from "./layerMap";
import { withPlannedBoard } from "./stepExport";
import { TIM_MATERIAL, VIA_MATERIAL } from "../../testSupport/export/testProject";
import { HAS_IDF2VRML, runIdf2vrml } from "../../testSupport/export/testIdf2vrml";
import { datedToday, zipEntryTimes } from "../../testSupport/export/testZipDates";

type Box = [number, number, number, number];

interface Wanted {
  box: Box;
  z: [number, number];
  rjb?: number;
  rjc?: number;
  power: number;
}

interface Answers {
  thicknessMm: number;
  outline: Box;
  cutouts: number;
  components: Map<string, Wanted>;
  /** The board's volume (mm³), where it was worked out. */
  boardVolumeMm3?: number;
}

const BOX_TOLERANCE_MM = 0.01;

// ---- This file's own reading of the geometry ----------------------------------------------

/** Points along a loop: vertices, and arcs and full circles sampled every half degree. */
function loopSamples(loop: readonly GeoPoint[]): [number, number][] {
  for (let i = 1; i < loop.length; i += 1) {
    if (Math.abs(loop[i].angle ?? 0) >= 359.9) {
      const c = loop[i - 1];
      const r = Math.hypot(loop[i].x - c.x, loop[i].y - c.y);
      return Array.from({ length: 720 }, (_, k): [number, number] => [c.x + r * Math.cos((k * Math.PI) / 360), c.y + r * Math.sin((k * Math.PI) / 360)]);
    }
  }
  const points: [number, number][] = loop.length > 0 ? [[loop[0].x, loop[0].y]] : [];
  for (let i = 1; i < loop.length; i += 1) {
    const a = loop[i - 1];
    const b = loop[i];
    const angle = b.angle ?? 0;
    if (Math.abs(angle) >= 0.01 && Math.hypot(b.x - a.x, b.y - a.y) > 1e-9) {
      let cx: number;
      let cy: number;
      if (Number.isFinite(b.arcCenterX) && Number.isFinite(b.arcCenterY)) {
        cx = b.arcCenterX as number;
        cy = b.arcCenterY as number;
      } else {
        // Centre from the chord: at distance d from its middle, to the left for a
        // counter-clockwise arc of at most half a turn.
        const chord = Math.hypot(b.x - a.x, b.y - a.y);
        const radius = chord / (2 * Math.abs(Math.sin((angle * Math.PI) / 360)));
        const d = Math.sqrt(Math.max(0, radius * radius - (chord / 2) ** 2));
        const left = (angle > 0) === Math.abs(angle) <= 180 ? 1 : -1;
        cx = (a.x + b.x) / 2 - ((b.y - a.y) / chord) * d * left;
        cy = (a.y + b.y) / 2 + ((b.x - a.x) / chord) * d * left;
      }
      const r = Math.hypot(a.x - cx, a.y - cy);
      const start = Math.atan2(a.y - cy, a.x - cx);
      let sweep = Math.atan2(b.y - cy, b.x - cx) - start;
      if (angle > 0) while (sweep <= 0) sweep += 2 * Math.PI;
      else while (sweep >= 0) sweep -= 2 * Math.PI;
      const steps = Math.ceil((Math.abs(sweep) * 180) / Math.PI / 0.5);
      for (let s = 1; s < steps; s += 1) points.push([cx + r * Math.cos(start + (sweep * s) / steps), cy + r * Math.sin(start + (sweep * s) / steps)]);
    }
    points.push([b.x, b.y]);
  }
  return points;
}

function area(points: readonly [number, number][]): number {
  let twice = 0;
  for (let i = 0, j = points.length - 1; i < points.length; j = i++) twice += points[j][0] * points[i][1] - points[i][0] * points[j][1];
  return Math.abs(twice / 2);
}

/** A loop that encloses an area: a full circle, or at least three points around some area. */
function enclosesArea(loop: readonly GeoPoint[]): boolean {
  const points = loopSamples(loop);
  return area(points) > 1e-9;
}

function boxOf(points: readonly [number, number][]): Box {
  const xs = points.map((p) => p[0]);
  const ys = points.map((p) => p[1]);
  return [Math.min(...xs), Math.min(...ys), Math.max(...xs), Math.max(...ys)];
}

function isBottomWord(side: unknown): boolean {
  const word = String(side ?? "").replace(/^[\s\u0085\ufeff]+|[\s\u0085\ufeff]+$/g, "").toUpperCase();
  return word === "BOTTOM" || word === "BOT";
}

/**
 * Where a part-local point lands: IDF projects turn counter-clockwise, ODB++ ones
 * clockwise, and bottom-side parts are mirrored in x after turning.
 */
function placed(instance: ComponentInstance, format: string | undefined, [lx, ly]: [number, number]): [number, number] {
  const r = ((format === "odb" ? -1 : 1) * instance.rotation * Math.PI) / 180;
  const u = lx * Math.cos(r) - ly * Math.sin(r);
  const v = lx * Math.sin(r) + ly * Math.cos(r);
  return [instance.x + (isBottomWord(instance.side) ? -u : u), instance.y + v];
}

function positive(value: unknown, fallback: number): number {
  return typeof value === "number" && Number.isFinite(value) && value > 0 ? value : fallback;
}

/** The box of a placed part: its loops around an area, else its size (length along local x). */
function wantedBox(instance: ComponentInstance, part: PartDefinition, format: string | undefined): Box {
  const loops = (part.geometry ?? []).filter((loop) => Array.isArray(loop) && enclosesArea(loop));
  const local: [number, number][] =
    loops.length > 0
      ? loops.flatMap(loopSamples)
      : (() => {
          const l = positive(part.lengthMm, 2) / 2;
          const w = positive(part.widthMm, 2) / 2;
          return [
            [-l, -w],
            [l, -w],
            [l, w],
            [-l, w],
          ];
        })();
  return boxOf(local.map((point) => placed(instance, format, point)));
}

function isActive(instance: ComponentInstance): boolean {
  return instance.active !== false;
}

function answersFor(project: ProjectPayload, thicknessMm: number): Answers {
  const format = project.metadata.sourceFormat;
  const loops = project.board.outlineLoops.filter(enclosesArea);
  const components = new Map<string, Wanted>();
  for (const instance of Object.values(project.instances)) {
    const part = project.parts[instance.partId];
    if (!part || !isActive(instance)) continue;
    const h = positive(part.heightMm, 1.5);
    components.set(instance.refDes, {
      box: wantedBox(instance, part, format),
      z: isBottomWord(instance.side) ? [-h, 0] : [thicknessMm, thicknessMm + h],
      ...(typeof part.rjbKPerW === "number" ? { rjb: part.rjbKPerW } : {}),
      ...(typeof part.rjcKPerW === "number" ? { rjc: part.rjcKPerW } : {}),
      power: positive(instance.powerDissipationW, 0),
    });
  }
  return { thicknessMm, outline: boxOf(loops.flatMap(loopSamples)), cutouts: loops.length - 1, components };
}

// ---- The projects ------------------------------------------------------------------------

/**
 * Every instance active and every part given thermal values of its own, as a library match
 * would: an import against an empty library leaves nothing to export.
 */
function matched(project: ProjectPayload): ProjectPayload {
  const parts = Object.fromEntries(
    Object.entries(project.parts).map(([key, part], index) => [key, { ...part, rjbKPerW: 10 + index, rjcKPerW: 1 + index / 4 }]),
  );
  const instances = Object.fromEntries(
    Object.entries(project.instances).map(([key, instance], index) => [key, { ...instance, active: true, powerDissipationW: 0.125 * (index % 8) }]),
  );
  return normalizePcbProject({ ...project, parts, instances });
}

function idfFixture(stem: string): ProjectPayload {
  const text = (ext: string) => readFileSync(fixturePath(`idf/${stem}.${ext}`), "utf8");
  return matched(buildIdfProject({ emnText: text("emn"), emnFileName: `${stem}.emn`, empText: text("emp") }).project);
}

async function odbFixture(name: string): Promise<{ project: ProjectPayload; archive: File }> {
  const archive = new File([readFileSync(fixturePath(`odb/${name}`))], name);
  const preview = await parseOdbPreview(archive, { rotationMode: "auto" });
  return { project: matched(buildOdbProject(preview, name).project), archive };
}

interface Shared {
  project: ProjectPayload;
  expected: {
    thicknessMm: number;
    outline: Box;
    cutouts: number;
    components: Record<string, Wanted>;
    inactive: string[];
    boardVolumeMm3: number;
  };
}

const shared = JSON.parse(readFileSync(fixturePath("cases/one_project.json"), "utf8")) as Shared;

/** The hand-made project's answers, worked out by hand in the shared file. */
function handMadeAnswers(): Answers {
  const { expected } = shared;
  return { ...expected, components: new Map(Object.entries(expected.components)) };
}

// ---- Reading the outputs back ------------------------------------------------------------

function expectBox(found: Box | undefined, wanted: Box, what: string): void {
  expect(found, what).toBeDefined();
  found!.forEach((value, k) => expect(Math.abs(value - wanted[k]), `${what} [${k}] ${value} vs ${wanted[k]}`).toBeLessThanOrEqual(BOX_TOLERANCE_MM));
}

interface EcxmlBlock {
  name: string;
  box: Box;
  z: [number, number];
  /** Watts, where the block carries a power. */
  power: number;
}

/** Every block of an ECXML document: its name, plan box and z range, in millimetres. */
function ecxmlBlocks(xml: string, tag: "solid3dBlock" | "printedCircuitBoard"): EcxmlBlock[] {
  return [...xml.matchAll(new RegExp(`<${tag}>([\\s\\S]*?)</${tag}>`, "g"))].map(([, body]) => {
    const name = /<name>([^<]*)<\/name>/.exec(body)?.[1] ?? "";
    const numbers = [...body.matchAll(/<([xyz])>([^<]+)<\/\1>/g)].slice(0, 6).map((m) => Number(m[2]) * 1000);
    const [x, y, z, sx, sy, sz] = numbers;
    const power = Number(/<powerDissipation>([^<]*)<\/powerDissipation>/.exec(body)?.[1]);
    return { name, box: [x, y, x + sx, y + sy], z: [z, z + sz], power };
  });
}

const hasXmllint = spawnSync("sh", ["-c", "command -v xmllint"]).status === 0;

function xmllintAccepts(xml: string): void {
  if (!hasXmllint) return;
  const run = spawnSync("xmllint", ["--noout", "-"], { input: xml, encoding: "utf8" });
  expect(run.status, run.stderr).toBe(0);
}

function idf2vrmlAccepts(entries: Record<string, Uint8Array>, emnName: string): void {
  if (!HAS_IDF2VRML) return;
  const { status, output } = runIdf2vrml(entries, emnName);
  expect(status, output).toBe(0);
  expect(output).not.toMatch(/error|failed|invalid|violation/i);
}

/** θJB and θJC per part number, as the library file's PROP lines give them. */
function empThermal(emp: string): Map<string, { rjb?: number; rjc?: number }> {
  const byPart = new Map<string, { rjb?: number; rjc?: number }>();
  for (const block of emp.split(".ELECTRICAL\n").slice(1)) {
    const header = block.split("\n")[0];
    const partNumber = /^"[^"]*" "([^"]*)"/.exec(header)?.[1] ?? "";
    const rjb = /PROP THETA_JB (\S+)/.exec(block)?.[1];
    const rjc = /PROP THETA_JC (\S+)/.exec(block)?.[1];
    byPart.set(partNumber, { ...(rjb ? { rjb: Number(rjb) } : {}), ...(rjc ? { rjc: Number(rjc) } : {}) });
  }
  return byPart;
}

async function blobBytes(blob: Blob): Promise<Uint8Array> {
  return new Uint8Array(await blob.arrayBuffer());
}

// ---- The consumers -----------------------------------------------------------------------

async function everyConsumerAgrees(project: ProjectPayload, answers: Answers, sourceFileName: string, archive: File | null): Promise<void> {
  const refs = [...answers.components.keys()].sort();
  const t = answers.thicknessMm;

  // The status bar, the dialogs and every export take the effective thickness.
  expect(effectiveBoardThickness(project).mm).toBeCloseTo(t, 9);

  // The 3D view's board: its mesh spans the outline and the thickness, with the cut-outs.
  const solids = boardSolids(project.board.outlineLoops, selectDrillHoles(project));
  expect(solids.shapes.reduce((sum, shape) => sum + shape.cutouts.length, 0)).toBe(answers.cutouts);
  const boardMesh = buildBoardMesh(solids.shapes, effectiveBoardThickness(project).mm, triangulateWithScene);
  const corners: [number, number][] = [];
  let minZ = Infinity;
  let maxZ = -Infinity;
  let volume = 0;
  for (let at = 0; at < boardMesh.positions.length; at += 3) {
    corners.push([boardMesh.positions[at], boardMesh.positions[at + 1]]);
    minZ = Math.min(minZ, boardMesh.positions[at + 2]);
    maxZ = Math.max(maxZ, boardMesh.positions[at + 2]);
  }
  for (let at = 0; at < boardMesh.indices.length; at += 3) {
    const [a, b, c] = [0, 1, 2].map((k) => Array.from(boardMesh.positions.subarray(boardMesh.indices[at + k] * 3, boardMesh.indices[at + k] * 3 + 3)));
    volume += (a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) + a[2] * (b[0] * c[1] - b[1] * c[0])) / 6;
  }
  expectBox(boxOf(corners), answers.outline, "3D board");
  expect(minZ).toBeCloseTo(0, 5);
  expect(maxZ).toBeCloseTo(t, 5);
  if (answers.boardVolumeMm3 !== undefined) expect(Math.abs(volume - answers.boardVolumeMm3) / answers.boardVolumeMm3).toBeLessThan(1e-5);

  // The 3D view: each component's body as its instanced mesh places it.
  const components = selectResolvedComponents(project).filter(({ instance }) => isActive(instance));
  const frame = sceneFrame(project.board.outlineLoops, components, effectiveBoardThickness(project).mm);
  expect(frame.thicknessMm).toBeCloseTo(t, 9);
  const layout = layoutComponents(components, frame.thicknessMm, project.metadata.sourceFormat);
  expect(components.map((c) => c.instance.refDes).sort()).toEqual(refs);
  components.forEach(({ instance }, index) => {
    const group = layout.groups[layout.groupOf[index]];
    const m = group.matrices.subarray(layout.instanceOf[index] * 16, layout.instanceOf[index] * 16 + 16);
    const points: [number, number][] = [];
    for (const body of group.bodies) {
      for (let k = 0; k < body.outer.length; k += 2) points.push([m[0] * body.outer[k] + m[4] * body.outer[k + 1] + m[12], m[1] * body.outer[k] + m[5] * body.outer[k + 1] + m[13]]);
    }
    const wanted = answers.components.get(instance.refDes)!;
    expectBox(boxOf(points), wanted.box, `3D ${instance.refDes}`);
    expect(layout.places[index].minZ).toBeCloseTo(wanted.z[0], 6);
    expect(layout.places[index].maxZ).toBeCloseTo(wanted.z[1], 6);
  });

  // The 2D view: each component's footprint as its scene item places it.
  const scene = buildScene(components, project.metadata.sourceFormat);
  components.forEach(({ instance }, index) => {
    const item = scene.item(index);
    const points = item.footprint.loops
      .filter(enclosesArea)
      .flatMap(loopSamples)
      .map(([lx, ly]): [number, number] => [item.x + lx * item.ux + ly * item.vx, item.y + lx * item.uy + ly * item.vy]);
    expectBox(boxOf(points), answers.components.get(instance.refDes)!.box, `2D ${instance.refDes}`);
  });

  // The cleaned ECXML: the board block and one solid block per component.
  const cleaned = await (await exportCleanedEcxmlFromCanonicalProject({ project, sourceFileName })).blob.text();
  xmllintAccepts(cleaned);
  const [board] = ecxmlBlocks(cleaned, "printedCircuitBoard");
  expectBox(board.box, answers.outline, "cleaned ECXML board");
  expect(board.z[1]).toBeCloseTo(t, 6);
  const blocks = ecxmlBlocks(cleaned, "solid3dBlock");
  expect(blocks.map((b) => b.name).sort()).toEqual(refs);
  for (const block of blocks) {
    const wanted = answers.components.get(block.name)!;
    expectBox(block.box, wanted.box, `cleaned ECXML ${block.name}`);
    expect(block.z[0]).toBeCloseTo(wanted.z[0], 6);
    expect(block.z[1]).toBeCloseTo(wanted.z[1], 6);
    expect(block.power, `cleaned ECXML ${block.name} power`).toBeCloseTo(wanted.power, 9);
  }

  // The thermal via and pad models: the same footprints, through the board and on each part.
  const withOutline = refs.filter((ref) => (project.parts[project.instances[ref].partId].geometry ?? []).some(enclosesArea));
  if (withOutline.length > 0) {
    const via = await (await exportEcxmlFromCanonicalProject({ project, sourceFileName, material: VIA_MATERIAL })).blob.text();
    xmllintAccepts(via);
    const vias = ecxmlBlocks(via, "solid3dBlock");
    expect(vias.map((b) => b.name.replace(/^TVIA_/, "")).sort()).toEqual(withOutline.sort());
    for (const block of vias) {
      expectBox(block.box, answers.components.get(block.name.replace(/^TVIA_/, ""))!.box, `via ${block.name}`);
      expect(block.z[1]).toBeCloseTo(t, 6);
    }
  }
  const pad = await (await exportThermalPadEcxmlFromCanonicalProject({ project, sourceFileName, material: TIM_MATERIAL, padThicknessMm: 0.5 })).blob.text();
  xmllintAccepts(pad);
  const pads = ecxmlBlocks(pad, "solid3dBlock");
  expect(pads.map((b) => b.name.replace(/^TPAD_/, "")).sort()).toEqual(refs);
  for (const block of pads) {
    const wanted = answers.components.get(block.name.replace(/^TPAD_/, ""))!;
    expectBox(block.box, wanted.box, `pad ${block.name}`);
    expect(block.z[0]).toBeCloseTo(wanted.z[0] < 0 ? wanted.z[0] - 0.5 : wanted.z[1], 6);
  }

  // The cleaned IDF pair, read back by our IDF reader (and accepted by idf2vrml).
  const idf = await exportIdfFromCanonicalProject({ project, sourceFileName, includeHoles: true });
  expect(idf.exportedComponentCount).toBe(refs.length);
  const idfBytes = await blobBytes(idf.blob);
  expect(datedToday(zipEntryTimes(idfBytes))).toBe(true);
  const entries = unzipSync(idfBytes);
  const [emnName, empName] = Object.keys(entries);
  idf2vrmlAccepts(entries, emnName);
  const reread = buildIdfProject({ emnText: strFromU8(entries[emnName]), emnFileName: emnName, empText: strFromU8(entries[empName]) }).project;
  expect(reread.board.thicknessMm).toBeCloseTo(t, 5);
  expectBox(boxOf(reread.board.outlineLoops.filter(enclosesArea).flatMap(loopSamples)), answers.outline, "IDF outline");
  expect(reread.board.outlineLoops.filter(enclosesArea)).toHaveLength(answers.cutouts + 1);
  // The outline is written first: its loop encloses the others.
  expectBox(boxOf(loopSamples(reread.board.outlineLoops[0])), answers.outline, "IDF loop 0");
  const thermalOfPart = empThermal(strFromU8(entries[empName]));
  expect(Object.keys(reread.instances).sort()).toEqual(refs);
  for (const instance of Object.values(reread.instances)) {
    const part = reread.parts[instance.partId];
    const wanted = answers.components.get(instance.refDes)!;
    expectBox(wantedBox(instance, part, "idf"), wanted.box, `IDF ${instance.refDes}`);
    const thermal = thermalOfPart.get(part.partNumber);
    if (thermal) {
      expect(thermal.rjb).toBe(wanted.rjb);
      expect(thermal.rjc).toBe(wanted.rjc);
    }
  }

  // The layer material map: its table's board box is the outline's.
  const map = await exportMaterialMapFromCanonicalProject({ project, sourceFileName, odbFile: archive });
  const mapBytes = await blobBytes(map.blob);
  expect(datedToday(zipEntryTimes(mapBytes))).toBe(true);
  const row = strFromU8(unzipSync(mapBytes)["layer_map.csv"]).split("\n")[1].split(",");
  const [xMin, xMax, yMin, yMax] = row.slice(1, 5).map(Number);
  expectBox([xMin, yMin, xMax, yMax], answers.outline, "layer map");

  // The DAR workbook, read back by the workbook library: one row per active designator.
  const workbook = await exportComponentsExcel(darRowsOf(project));
  expect(datedToday(zipEntryTimes(workbook))).toBe(true);
  const sheet = XLSX.read(workbook, { type: "array" }).Sheets["Active Components"];
  const rows = XLSX.utils.sheet_to_json<Record<string, unknown>>(sheet, { range: 0 }).slice(1);
  expect(rows.map((r) => r["Reference Designator"]).sort()).toEqual(refs);
  for (const r of rows) {
    const wanted = answers.components.get(String(r["Reference Designator"]))!;
    expect(r["Resistance J/B"]).toBe(wanted.rjb ?? 1e10);
    expect(r["Resistance J/C"]).toBe(wanted.rjc ?? 1e10);
    expect(r.Power).toBeCloseTo(wanted.power, 9);
  }

  // The STEP request: the effective thickness, the outline first, then its cut-outs.
  const step = withPlannedBoard(project);
  expect(step.board.thicknessMm).toBeCloseTo(t, 9);
  expectBox(boxOf(loopSamples(step.board.outlineLoops[0])), answers.outline, "STEP outline");
  expect(step.board.outlineLoops).toHaveLength(answers.cutouts + 1);

  // The ODB++ re-export: each kept record carries its designator's values, and the archive
  // reads back through our importer with the same components.
  if (archive) {
    const rewritten = await exportFloefdOdbArchive(archive, {
      exportMode: "thermal-layers",
      activeRefDes: refs,
      stackup: project.board.stackup,
      thermalTable: projectThermalTable(project),
    });
    expect(rewritten.keptCmpCount).toBe(refs.length);
    const bytes = await blobBytes(rewritten.blob);
    if (archive.name.endsWith(".zip")) expect(datedToday(zipEntryTimes(bytes))).toBe(true);
    const written = await readArchive(new File([bytes as BlobPart], rewritten.filename));
    const injected = new Map<string, { rjb?: number; rjc?: number }>();
    for (const entry of written.filter((e) => /\/(?:components|eda\/data)$/i.test(e.path))) {
      let current: string | null = null;
      for (const line of entryText(entry).split(/\r?\n/)) {
        const record = readCmpRecord(line);
        if (record) current = record.refDes;
        const att = /^ATT (rjb|rjc)=(\S+)$/.exec(line.trim());
        if (att && current) injected.set(current, { ...injected.get(current), [att[1]]: Number(att[2]) });
      }
    }
    expect([...injected.keys()].sort()).toEqual(refs);
    for (const [ref, values] of injected) {
      expect(values.rjb).toBe(answers.components.get(ref)!.rjb);
      expect(values.rjc).toBe(answers.components.get(ref)!.rjc);
    }
    const back = buildOdbProject(await parseOdbPreview(new File([bytes as BlobPart], rewritten.filename), { rotationMode: "auto" }), rewritten.filename).project;
    expect(Object.keys(back.instances).sort()).toEqual(refs);
  }
}

describe("one project through every consumer", () => {
  it("the hand-made project: a cut-out listed first, no thickness, two rectangles, a turned circle", async () => {
    const project = normalizePcbProject(shared.project);
    await everyConsumerAgrees(project, handMadeAnswers(), "handmade.tar.gz", null);
    // This file's own reading gives the hand-worked answers too.
    const own = answersFor(project, shared.expected.thicknessMm);
    for (const [ref, wanted] of handMadeAnswers().components) expectBox(own.components.get(ref)?.box, wanted.box, `own reading ${ref}`);
    expectBox(own.outline, shared.expected.outline, "own outline");
  });

  it.each([
    ["sample_board", 1.5748],
    ["StickHub_mm", 1.6],
    ["pic_programmer_mm", 1.6],
  ])("the IDF pair %s", async (stem, thicknessMm) => {
    const project = idfFixture(stem);
    await everyConsumerAgrees(project, answersFor(project, thicknessMm), `${stem}.emn`, null);
  }, 120_000);

  // Neither product names a board thickness: it is the sum of its stackup's layers (the
  // Altium one's 1.55 mm dielectric and its copper, the KiCad one's 1.51 mm core, copper and
  // masks), as the ODB++ stackup reader finds them.
  it.each([
    ["altium_stage.zip", 1.5860014],
    ["kicad_kitchen_sink.tgz", 1.5985714286],
  ])("the ODB++ product %s", async (name, thicknessMm) => {
    const { project, archive } = await odbFixture(name);
    await everyConsumerAgrees(project, answersFor(project, thicknessMm), name, archive);
  }, 120_000);

  // Its key switches' package is two contours, a small island and the body around it: each
  // switch's box is worked out here from the product's own text (the box of the package's
  // island points, turned clockwise by the record's angle), not from the imported project.
  // No file names a thickness and the stackup has no dielectric: the 1.6 mm default holds.
  it("the ODB++ product hz_enmity44.tgz, its key switches as its eda/data draws them", async () => {
    const name = "hz_enmity44.tgz";
    const { project, archive } = await odbFixture(name);
    const files = await readArchive(archive);
    const text = (end: string) => entryText(files.find((entry) => entry.path.endsWith(end))!);
    const pkg = text("eda/data").split(/^PKG /m).find((block) => block.startsWith("PG1350 "))!.split(/^PIN /m)[0];
    const islands = pkg.split(/^OB /m).slice(1).filter((contour) => / I\s*$/m.test(contour.split("\n")[0]));
    const corners = islands.flatMap((contour) => [...contour.matchAll(/^(?:OB |OS )?(-?[\d.]+) (-?[\d.]+)/gm)].map((m): [number, number] => [Number(m[1]), Number(m[2])]));
    const body = boxOf(corners);
    expect([body[2] - body[0], body[3] - body[1]]).toEqual([18, 17]);
    const answers = answersFor(project, 1.6);
    const switches = [...text("comp_+_top/components").matchAll(/^CMP 5 (\S+) (\S+) (\S+) N (SW\d+) PG1350$/gm)];
    expect(switches.map((m) => m[4]).sort()).toEqual(Array.from({ length: 22 }, (_, k) => `SW${k + 1}`).sort());
    for (const [, x, y, rotation, ref] of switches) {
      const r = (Number(rotation) * Math.PI) / 180;
      const turned = [[body[0], body[1]], [body[2], body[1]], [body[2], body[3]], [body[0], body[3]]].map(([lx, ly]): [number, number] => [
        Number(x) + lx * Math.cos(r) + ly * Math.sin(r),
        Number(y) - lx * Math.sin(r) + ly * Math.cos(r),
      ]);
      const wanted = answers.components.get(ref)!;
      expectBox(wanted.box, boxOf(turned), `project ${ref}`);
      answers.components.set(ref, { ...wanted, box: boxOf(turned) });
    }
    await everyConsumerAgrees(project, answers, name, archive);
  }, 120_000);
});
