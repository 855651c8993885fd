// The benchmark page: every export of the export engine run several times over one
// synthetic board and its ODB++ product, each run timed from the call to its file's bytes.

import {
  darRowsOf,
  exportCleanedEcxmlFromCanonicalProject,
  exportComponentsExcel,
  exportEcxmlFromCanonicalProject,
  exportFloefdOdbArchive,
  exportIdfFromCanonicalProject,
  exportMaterialMapFromCanonicalProject,
  exportThermalPadEcxmlFromCanonicalProject,
  stepExportProject,
  type FloefdExportMode,
} from "../../lib/export";
import { projectThermalTable } from "../../lib/export/common";
import { TIM_MATERIAL, VIA_MATERIAL } from "../../testSupport/export/testProject";
import { writeArchive } from "../../lib/archive";
import { boardProduct, boardProject, LAYERS } from "./syntheticBoard";

export interface ExportTiming {
  name: string;
  runs: number[];
  bytes: number;
}

type Export = () => Promise<Blob | Uint8Array>;

function machineReference(): number {
  const begin = performance.now();
  let sum = 0;
  for (let i = 0; i < 10_000_000; i += 1) sum += i;
  return sum > 0 ? performance.now() - begin : 0;
}

function exportsOf(components: number): [string, Export][] {
  const project = boardProject(components);
  const archive = new File([writeArchive(boardProduct(components), "bench.tgz") as BlobPart], "bench.tgz");
  const activeRefDes = Object.values(project.instances).filter((i) => i.active !== false).map((i) => i.refDes);
  const sourceFileName = "bench.tgz";
  const floefd = (exportMode: FloefdExportMode): Export => async () =>
    (await exportFloefdOdbArchive(archive, { exportMode, activeRefDes, stackup: project.board.stackup, thermalTable: projectThermalTable(project) })).blob;
  return [
    ["cleaned IDF pair", async () => (await exportIdfFromCanonicalProject({ project, sourceFileName, includeHoles: true })).blob],
    ["cleaned ECXML", async () => (await exportCleanedEcxmlFromCanonicalProject({ project, sourceFileName })).blob],
    [
      "thermal via ECXML",
      async () => (await exportEcxmlFromCanonicalProject({ project, sourceFileName, anchorMode: "lower-left", sideFilter: "both", material: VIA_MATERIAL })).blob,
    ],
    [
      "thermal pad ECXML",
      async () =>
        (await exportThermalPadEcxmlFromCanonicalProject({ project, sourceFileName, sideFilter: "both", material: TIM_MATERIAL, padThicknessMm: 1, pcbThicknessOverrideMm: 1.6 }))
          .blob,
    ],
    [`layer material map, ${LAYERS} layers from the archive`, async () => (await exportMaterialMapFromCanonicalProject({ project, sourceFileName, odbFile: archive })).blob],
    [`layer material map, ${LAYERS} layers without archive`, async () => (await exportMaterialMapFromCanonicalProject({ project, sourceFileName, odbFile: null })).blob],
    ["ODB++ for FloEFD, full", floefd("full")],
    ["ODB++ for FloEFD, thermal layers", floefd("thermal-layers")],
    ["ODB++ for FloEFD, thermal minimal", floefd("thermal-minimal")],
    ["DAR Ovirez workbook", () => exportComponentsExcel(darRowsOf(project))],
    // The solid itself is built by the native command (its own benchmark); the page picks the instances and sends the project as JSON.
    [
      "STEP export request, canvas instances as JSON",
      async () => new Blob([JSON.stringify(stepExportProject(project, "canvas", { showActiveOnly: true, viewMode: "2d", sideFilter: "top" }))]),
    ],
  ];
}

/** The export names, in the order the benchmark runs them. */
function names(): string[] {
  return exportsOf(100).map(([name]) => name);
}

/** Runs one export `runs` times on a board of `components` placements. */
async function run(components: number, runs: number, name: string) {
  const found = exportsOf(components).find(([candidate]) => candidate === name);
  if (!found) throw new Error(`no export named ${name}`);
  const exportFile = found[1];
  const reference = machineReference();
  const timing: ExportTiming = { name, runs: [], bytes: 0 };
  for (let n = 0; n < runs; n += 1) {
    const begin = performance.now();
    const file = await exportFile();
    timing.runs.push(performance.now() - begin);
    timing.bytes = file instanceof Blob ? file.size : file.length;
    // Let the page collect what the run left before the next one is timed.
    await new Promise((done) => setTimeout(done, 20));
  }
  return { components, reference, timing };
}

Object.assign(window, { __exportsBench: { names, run } });
