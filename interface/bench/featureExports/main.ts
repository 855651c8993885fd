// The benchmark page: the layer material map and Export ODB++ of a product of 10 copper
// layers and 200 000 features, run as the editor runs them (in the exports' worker), each
// run timed from the call to its file's bytes, while a probe asks the page's thread every
// 20 ms; how late it answers is how late a click would be.

import { featureExportClient } from "../../components/export/featureExportClient";
import { writeArchive } from "../../lib/archive";
import { projectThermalTable } from "../../lib/export/common";
import { syntheticProduct, syntheticProject } from "./syntheticProduct";

const PROBE_MS = 20;

function machineReference(): number {
  const begin = performance.now();
  let sum = 0;
  for (let i = 0; i < 10_000_000; i += 1) sum += i;
  return sum > 0 ? performance.now() - begin : 0;
}

/** Runs `work` while probing the thread; answers its time and the probe's worst lateness. */
async function probed(work: () => Promise<Blob>) {
  let worstLate = 0;
  let expected = performance.now() + PROBE_MS;
  let running = true;
  const tick = () => {
    const now = performance.now();
    worstLate = Math.max(worstLate, now - expected);
    expected = now + PROBE_MS;
    if (running) setTimeout(tick, PROBE_MS);
  };
  setTimeout(tick, PROBE_MS);
  const begin = performance.now();
  const blob = await work();
  const ms = performance.now() - begin;
  running = false;
  // One more turn, so a probe held back by the work's last stretch is counted.
  await new Promise((done) => setTimeout(done, PROBE_MS * 2));
  return { ms, worstLate, bytes: blob.size };
}

function exportsOf(): Record<string, () => Promise<Blob>> {
  const project = syntheticProject();
  const entries = syntheticProduct();
  const archive = new File([writeArchive(entries, "big.tgz") as BlobPart], "big.tgz");
  const activeRefDes = Object.values(project.instances).filter((i) => i.active !== false).map((i) => i.refDes);
  return {
    "layer material map": async () => (await featureExportClient().materialMap({ project, sourceFileName: archive.name, odbFile: archive })).blob,
    "Export ODB++ (thermal layers)": async () =>
      (await featureExportClient().floefdOdb(archive, { exportMode: "thermal-layers", activeRefDes, stackup: project.board.stackup, thermalTable: projectThermalTable(project) })).blob,
  };
}

function names(): string[] {
  return Object.keys(exportsOf());
}

async function run(name: string, runs: number) {
  const exportFile = exportsOf()[name];
  if (!exportFile) throw new Error(`no export named ${name}`);
  const archiveBytes = writeArchive(syntheticProduct(), "big.tgz").length;
  const reference = machineReference();
  const timings = [];
  for (let n = 0; n < runs; n += 1) {
    timings.push(await probed(exportFile));
    await new Promise((done) => setTimeout(done, 50));
  }
  return { name, reference, archiveBytes, timings };
}

Object.assign(window, { __featureExportsBench: { names, run } });
