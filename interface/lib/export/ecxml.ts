// The three ECXML models: the cleaned board with its components as solid blocks, thermal
// vias through the board under each footprint, and thermal pads on each component's outer
// face. Lengths are written in metres; every text is escaped.
import { outlineCrossingProblem, planBoard, plannedBoardBox } from "../model/boardPlan";
import { outputFileName } from "../core/fileNames";
import { placedBodyBox } from "../model/partOutline";
import { effectiveBoardThickness } from "../model/thickness";
import { isTopBoardSide, resolveComponent3dPlacement, resolveComponentPlanarSize } from "../model/placement";
import type { FootprintBox } from "../model/partOutline";
import type { ProjectPayload } from "../model/types";
import { isEmptyBox, loopsBox } from "../geometry";
import {
  cleanExportName,
  collectActiveComponents,
  escapeXml,
  EXPORT_FAILURE,
  filterComponentsBySide,
  NothingToExportError,
  requireActiveComponents,
  formatEcxmlLengthMm,
  formatEcxmlNumber,
  readExportNumber,
  sideFilterSuffix,
} from "./common";
import type { ExportedComponent, ExportFileResult, ExportMaterial } from "./common";

export const ECXML_MEDIA_TYPE = "application/xml;charset=utf-8";

export type { FootprintBox } from "../model/partOutline";

interface Block {
  name: string;
  box: FootprintBox;
  zMm: number;
  heightMm: number;
  material: string;
  /** Written as is. */
  power: string;
}

function pad(indent: number): string {
  return " ".repeat(indent);
}

function leaf(indent: number, name: string, text: string): string {
  return `${pad(indent)}<${name}>${text}</${name}>`;
}

function container(indent: number, name: string, body: readonly string[]): string[] {
  return [`${pad(indent)}<${name}>`, ...body, `${pad(indent)}</${name}>`];
}

function xyz(indent: number, name: string, x: string, y: string, z: string): string[] {
  return container(indent, name, [leaf(indent + 2, "x", x), leaf(indent + 2, "y", y), leaf(indent + 2, "z", z)]);
}

function documentText(modelName: string, materials: readonly string[], geometry: readonly string[]): string {
  const lines = [
    '<?xml version="1.0" encoding="UTF-8" standalone="no" ?>',
    "<neutralXML>",
    "",
    leaf(2, "name", modelName),
    leaf(2, "producer", "FloTHERM"),
    "",
    ...container(2, "materials", materials),
    "",
    ...container(2, "geometry", geometry),
    "",
    "</neutralXML>",
    "",
  ];
  return lines.join("\n");
}

function blockLines(block: Block): string[] {
  const { box } = block;
  return container(8, "solid3dBlock", [
    leaf(10, "name", escapeXml(block.name)),
    leaf(10, "active", "true"),
    ...xyz(10, "location", formatEcxmlLengthMm(box.x), formatEcxmlLengthMm(box.y), formatEcxmlLengthMm(block.zMm)),
    ...xyz(10, "size", formatEcxmlLengthMm(box.width), formatEcxmlLengthMm(box.height), formatEcxmlLengthMm(block.heightMm)),
    leaf(10, "material", escapeXml(block.material)),
    leaf(10, "powerDissipation", block.power),
  ]);
}

const BUILTIN_MATERIALS: readonly string[] = [
  ...container(4, "material", [
    leaf(6, "name", "PCB_Default"),
    leaf(6, "density", "1850.00000000"),
    leaf(6, "specific_heat", "900.00000000"),
    leaf(6, "surfaceEmissivity", "0.90000000"),
    ...container(6, "thermalConductivity", xyz(8, "orthotropic", "0.80000000", "0.80000000", "0.30000000")),
  ]),
  ...container(4, "material", [
    leaf(6, "name", "Component_Default"),
    leaf(6, "density", "2330.00000000"),
    leaf(6, "specific_heat", "700.00000000"),
    leaf(6, "surfaceEmissivity", "0.80000000"),
    ...container(6, "thermalConductivity", container(8, "isotropic", [leaf(10, "conductivity", "6.00000000")])),
  ]),
];

function isAboveZero(value: number): boolean {
  return Number.isFinite(value) && value > 0;
}

function conductivityLines(material: ExportMaterial): string[] {
  const horizontal = readExportNumber(material.thermalConductivityHorizontal);
  const vertical = readExportNumber(material.thermalConductivityVertical);
  if (isAboveZero(horizontal) && isAboveZero(vertical)) {
    const h = formatEcxmlNumber(horizontal);
    return xyz(8, "orthotropic", h, h, formatEcxmlNumber(vertical));
  }
  const plain = formatEcxmlNumber(readExportNumber(material.thermalConductivity, 0));
  return container(8, "isotropic", [leaf(10, "conductivity", plain)]);
}

export function libraryMaterialLines(material: ExportMaterial): string[] {
  return container(4, "material", [
    leaf(6, "name", escapeXml(cleanExportName(material.name, "Material"))),
    leaf(6, "density", formatEcxmlNumber(readExportNumber(material.density, 0))),
    leaf(6, "specific_heat", formatEcxmlNumber(readExportNumber(material.specificHeat, 0))),
    leaf(6, "surfaceEmissivity", formatEcxmlNumber(readExportNumber(material.emissivity, 0))),
    ...container(6, "thermalConductivity", conductivityLines(material)),
  ]);
}

/**
 * The box of the part's bodies placed on the board as the views place them: the part
 * outline rule's `placedBodyBox` (arcs and circles by their true extent, a turned circle
 * still its own box).
 */
export function footprintBoxFromGeometry(component: ExportedComponent, sourceFormat: string | null | undefined): FootprintBox | null {
  return component.part ? placedBodyBox(component.part, component.instance, sourceFormat) : null;
}

/** The part's length and width turned with the instance, centred on its position. */
export function footprintBoxFromSize(component: ExportedComponent): FootprintBox | null {
  const { instance, part } = component;
  const x = readExportNumber(instance.x);
  const y = readExportNumber(instance.y);
  if (!Number.isFinite(x) || !Number.isFinite(y)) return null;
  const size = resolveComponentPlanarSize(part?.lengthMm, part?.widthMm);
  const theta = (readExportNumber(instance.rotation, 0) * Math.PI) / 180;
  const cos = Math.abs(Math.cos(theta));
  const sin = Math.abs(Math.sin(theta));
  const width = size.lengthMm * cos + size.widthMm * sin;
  const height = size.lengthMm * sin + size.widthMm * cos;
  return { x: x - width / 2, y: y - height / 2, width, height };
}

function usableBox(box: FootprintBox | null): box is FootprintBox {
  return box !== null && box.width > 0 && box.height > 0;
}

/** The geometry box when it has an area, else the box from the part's size. */
function footprintBox(component: ExportedComponent, sourceFormat: string | null | undefined): FootprintBox | null {
  const fromGeometry = footprintBoxFromGeometry(component, sourceFormat);
  return usableBox(fromGeometry) ? fromGeometry : footprintBoxFromSize(component);
}

/** The thickness the export was given, else the board's effective thickness (`effectiveBoardThickness`). */
function boardThickness(project: ProjectPayload, overrideMm: number | null | undefined): number {
  return typeof overrideMm === "number" && Number.isFinite(overrideMm) ? overrideMm : effectiveBoardThickness(project).mm;
}

/**
 * The board box: that of the board plan's outer loops, arcs and circles counted; a board
 * whose loops make no shape falls back to the box of every loop (`loopsBox`).
 */
function outlineBox(project: ProjectPayload): FootprintBox | null {
  const planned = plannedBoardBox(project.board, planBoard(project.board));
  const box = planned ?? loopsBox(project.board.outlineLoops ?? []);
  return isEmptyBox(box) ? null : { x: box.minX, y: box.minY, width: box.maxX - box.minX, height: box.maxY - box.minY };
}

function ecxmlResult(text: string, filename: string, exportedComponentCount: number): ExportFileResult {
  return { blob: new Blob([text], { type: ECXML_MEDIA_TYPE }), filename, exportedComponentCount };
}

function sideWords(sideFilter: string | null | undefined): string {
  if (sideFilter === "top") return "on the top side";
  if (sideFilter === "bottom") return "on the bottom side";
  return "on either side";
}

/** Nothing to write for a side-filtered model: no active component there, or none with what the model needs. */
function nothingOnSide(project: ProjectPayload, components: readonly ExportedComponent[], sideFilter: string | null | undefined, needs: string): NothingToExportError {
  requireActiveComponents(project, collectActiveComponents(project));
  if (components.length === 0) return new NothingToExportError(`No active component lies ${sideWords(sideFilter)}.`);
  return new NothingToExportError(`None of the ${components.length} active components ${sideWords(sideFilter)} ${needs}.`);
}

/** The model's file name: the source's stem by the one output-name rule, then the suffix. */
function ecxmlFileName(sourceFileName: string | null | undefined, suffix: string): string {
  return outputFileName(sourceFileName, suffix, "project");
}

export interface CleanedEcxmlInput {
  project: ProjectPayload;
  sourceFileName?: string | null;
  thicknessOverrideMm?: number | null;
}

/** A built document and how many component instances it holds. */
interface EcxmlText {
  text: string;
  count: number;
}

function buildCleanedEcxml({ project, thicknessOverrideMm }: CleanedEcxmlInput): EcxmlText {
  const t = boardThickness(project, thicknessOverrideMm);
  const board = outlineBox(project);
  if (!isAboveZero(t) || !board) throw new Error(EXPORT_FAILURE.cleanedEcxml);
  const components = collectActiveComponents(project);
  requireActiveComponents(project, components);
  const sourceFormat = project.metadata?.sourceFormat;
  const blocks: string[] = [];
  let count = 0;
  for (const component of components) {
    const box = footprintBox(component, sourceFormat);
    if (!box) continue;
    const placement = resolveComponent3dPlacement(component.instance.side, component.part?.heightMm, t);
    const power = Math.max(readExportNumber(component.instance.powerDissipationW, 0), 0);
    count += 1;
    blocks.push(
      ...blockLines({
        name: component.instance.refDes,
        box,
        zMm: placement.minZMm,
        heightMm: placement.heightMm,
        material: "Component_Default",
        power: formatEcxmlNumber(power),
      }),
    );
  }
  const geometry = [
    ...container(4, "printedCircuitBoard", [
      leaf(6, "name", "PCB"),
      leaf(6, "active", "true"),
      ...xyz(6, "location", formatEcxmlLengthMm(board.x), formatEcxmlLengthMm(board.y), "0.000000000000"),
      ...xyz(6, "size", formatEcxmlLengthMm(board.width), formatEcxmlLengthMm(board.height), formatEcxmlLengthMm(t)),
      leaf(6, "plane", "+xy"),
      leaf(6, "material", "PCB_Default"),
    ]),
    ...container(4, "assembly", [
      leaf(6, "name", "Components"),
      leaf(6, "active", "true"),
      ...container(6, "geometry", blocks.length > 0 ? blocks : [""]),
    ]),
  ];
  return { text: documentText("Ostravane Cleaned PCB Model", BUILTIN_MATERIALS, geometry), count };
}

export async function exportCleanedEcxmlFromCanonicalProject(input: CleanedEcxmlInput): Promise<ExportFileResult> {
  const { text, count } = buildCleanedEcxml(input);
  const result = ecxmlResult(text, ecxmlFileName(input.sourceFileName, "_cleaned.ecxml"), count);
  // The board block spans the outer loops' box, which loops that cross leave as it is: the file is written, and says so.
  const crossing = outlineCrossingProblem(input.project.board?.outlineLoops);
  return crossing ? { ...result, leftOut: crossing } : result;
}

export interface ThermalViaEcxmlInput {
  project: ProjectPayload;
  sourceFileName?: string | null;
  /** Blocks stand on their lower-left corner, the only placement there is. */
  anchorMode?: "lower-left";
  sideFilter?: string | null;
  material: ExportMaterial;
  thicknessOverrideMm?: number | null;
}

function buildThermalViaEcxml({ project, sideFilter, material, thicknessOverrideMm }: ThermalViaEcxmlInput): EcxmlText {
  const components = filterComponentsBySide(collectActiveComponents(project), sideFilter ?? "both");
  const t = boardThickness(project, thicknessOverrideMm);
  if (!isAboveZero(t)) throw new Error(EXPORT_FAILURE.thermalViaEcxml);
  const materialName = cleanExportName(material?.name, "Via");
  const sourceFormat = project.metadata?.sourceFormat;
  const blocks: Block[] = [];
  for (const component of components) {
    const loops = component.part?.geometry;
    if (!Array.isArray(loops) || loops.length === 0) continue;
    const box = footprintBoxFromGeometry(component, sourceFormat);
    if (!usableBox(box)) continue;
    blocks.push({ name: `TVIA_${component.instance.refDes}`, box, zMm: 0, heightMm: t, material: materialName, power: "0.000" });
  }
  if (blocks.length === 0) throw nothingOnSide(project, components, sideFilter ?? "both", "has a footprint outline to make a via of");
  return { text: documentText("Thermal Via Model", libraryMaterialLines(material), blocks.flatMap(blockLines)), count: blocks.length };
}

export async function exportEcxmlFromCanonicalProject(input: ThermalViaEcxmlInput): Promise<ExportFileResult> {
  const { text, count } = buildThermalViaEcxml(input);
  return ecxmlResult(text, ecxmlFileName(input.sourceFileName, `_thermal_via${sideFilterSuffix(input.sideFilter)}.ecxml`), count);
}

export interface ThermalPadEcxmlInput {
  project: ProjectPayload;
  sourceFileName?: string | null;
  sideFilter?: string | null;
  material: ExportMaterial;
  padThicknessMm?: number | null;
  pcbThicknessOverrideMm?: number | null;
}

function finiteOr(value: number | null | undefined, fallback: number): number {
  return typeof value === "number" && Number.isFinite(value) ? value : fallback;
}

function buildThermalPadEcxml(input: ThermalPadEcxmlInput): EcxmlText {
  const { project, material } = input;
  const sideFilter = input.sideFilter ?? "both";
  const materialName = cleanExportName(material?.name, "TIM-3");
  const p = finiteOr(input.padThicknessMm, 1);
  const T = boardThickness(project, input.pcbThicknessOverrideMm);
  if (!isAboveZero(p) || (sideFilter !== "bottom" && !isAboveZero(T))) throw new Error(EXPORT_FAILURE.thermalPadEcxml);
  const placementThickness = isAboveZero(T) ? T : 0;
  const sourceFormat = project.metadata?.sourceFormat;
  const top: string[] = [];
  const bottom: string[] = [];
  const components = filterComponentsBySide(collectActiveComponents(project), sideFilter);
  let count = 0;
  for (const component of components) {
    const box = footprintBox(component, sourceFormat);
    if (!usableBox(box)) continue;
    const { instance } = component;
    const placement = resolveComponent3dPlacement(instance.side, component.part?.heightMm, placementThickness);
    const isTop = isTopBoardSide(instance.side);
    const zMm = isTop ? placement.maxZMm : placement.minZMm - p;
    count += 1;
    (isTop ? top : bottom).push(
      ...blockLines({ name: `TPAD_${instance.refDes}`, box, zMm, heightMm: p, material: materialName, power: "0.000" }),
    );
  }
  if (top.length === 0 && bottom.length === 0) throw nothingOnSide(project, components, sideFilter, "has a footprint to put a pad on");
  const geometry: string[] = [];
  for (const [name, blocks] of [
    ["Thermal_Pads_Top", top],
    ["Thermal_Pads_Bottom", bottom],
  ] as const) {
    if (blocks.length === 0) continue;
    geometry.push(...container(4, "assembly", [leaf(6, "name", name), leaf(6, "active", "true"), ...container(6, "geometry", blocks)]));
  }
  return { text: documentText("Thermal Pad Model", libraryMaterialLines(material), geometry), count };
}

export async function exportThermalPadEcxmlFromCanonicalProject(input: ThermalPadEcxmlInput): Promise<ExportFileResult> {
  const { text, count } = buildThermalPadEcxml(input);
  return ecxmlResult(text, ecxmlFileName(input.sourceFileName, `_thermal_pad${sideFilterSuffix(input.sideFilter)}.ecxml`), count);
}
