// The benchmark page: the synthetic product packed as the user would hand it over (a gzip
// tar), read by the program's own preview worker, then built into a project, matched and
// normalised on the page's thread, each step timed.

import { matchProjectToLibrary } from "../../lib/matching";
import { normalizePcbProject } from "../../lib/model";
import { writeArchive } from "../../lib/archive";
import { buildOdbProject, odbHeightCoverage, type OdbPreviewResult, type OdbPreviewWorkerReply } from "../../lib/odb";
import { syntheticOdbEntries } from "./syntheticProduct";

interface Step {
  stage: string;
  at: number;
}

/** 10^7 integer additions on the page's thread: compare the stages' times by their ratio to it. */
function machineReference(): number {
  const begin = performance.now();
  let sum = 0;
  for (let i = 0; i < 10_000_000; i += 1) sum += i;
  return sum > 0 ? performance.now() - begin : 0;
}

async function run(components: number, holes: number) {
  const archive = writeArchive(syntheticOdbEntries(components, holes), "bench.tgz");
  const file = new File([archive as BlobPart], "bench.tgz");
  const worker = new Worker(new URL("../../lib/odb/odbPreview.worker.ts", import.meta.url), { type: "module" });
  await new Promise((done) => setTimeout(done, 100));
  const reference = machineReference();
  const steps: Step[] = [];
  const start = performance.now();
  const preview = await new Promise<OdbPreviewResult>((resolve, reject) => {
    worker.onmessage = (event: MessageEvent<OdbPreviewWorkerReply>) => {
      const reply = event.data;
      if (reply.type === "ODB_PREVIEW_STAGE") steps.push({ stage: reply.stage, at: performance.now() - start });
      else if (reply.type === "ODB_PREVIEW_DONE") resolve(reply.data);
      else reject(new Error(reply.error));
    };
    worker.postMessage({ type: "PARSE_ODB_PREVIEW", id: 1, file, rotationMode: "auto" });
  });
  steps.push({ stage: "preview-answered", at: performance.now() - start });
  worker.terminate();
  const built = buildOdbProject(preview, file.name);
  steps.push({ stage: "project-built", at: performance.now() - start });
  const matched = matchProjectToLibrary(built.project, []);
  odbHeightCoverage(matched, built.directKeys);
  steps.push({ stage: "matched", at: performance.now() - start });
  normalizePcbProject(matched);
  steps.push({ stage: "normalised", at: performance.now() - start });
  return { archiveBytes: archive.length, components: preview.count, holes: preview.drilledHoles.length, steps, reference };
}

(window as unknown as { __odbBench: typeof run }).__odbBench = run;
