import { describe, expect, it } from "vitest";
import { readArchive, writeArchive } from "../../lib/archive/archive";
import { projectThermalTable } from "../../lib/export/common";
import { serveDeflate, type DeflatePort } from "../../lib/export/cellTableDeflate";
import { createFeatureExportHandler } from "../../lib/export/featureExportWorkerProtocol";
import { exportMaterialMapFromCanonicalProject } from "../../lib/export/layerMap";
import { smallExportProject } from "../../testSupport/export/testProject";
import { zipEntries } from "../../testSupport/export/testPng";
import { createEmptyProject } from "../../lib/model/types";
import { entriesOf } from "../../testSupport/odb/testEntries";
import { createFeatureExportClient, FEATURE_WORKER_FAILED, type FeatureExportWorker } from "./featureExportClient";

type Listener = (event: Event) => void;

/** A worker running the exports' handler in this thread, answering a turn later, as a worker does. */
function fakeWorker(serve: (message: unknown, reply: (data: unknown) => void, fail: (message: string) => void) => void) {
  const listeners: Record<string, Listener[]> = {};
  const emit = (type: string, event: object) => setTimeout(() => (listeners[type] ?? []).forEach((listener) => listener(event as Event)), 0);
  const worker: FeatureExportWorker & { terminated: boolean; messages: unknown[]; crash: (message: string) => void } = {
    terminated: false,
    messages: [],
    /** The worker stops now, as one whose script fails. */
    crash: (message) => (listeners.error ?? []).forEach((listener) => listener({ message } as unknown as Event)),
    postMessage(message) {
      worker.messages.push(message);
      serve(
        message,
        (data) => emit("message", { data }),
        (text) => emit("error", { message: text }),
      );
    },
    terminate: () => {
      worker.terminated = true;
    },
    addEventListener: (type, listener) => {
      (listeners[type] ??= []).push(listener);
    },
  };
  return worker;
}

function exportWorker() {
  let handle: ReturnType<typeof createFeatureExportHandler> | null = null;
  return fakeWorker((message, reply) => {
    handle ??= createFeatureExportHandler(reply);
    void handle(message as Parameters<typeof handle>[0]);
  });
}

function deflateWorker() {
  return fakeWorker((message) => serveDeflate((message as { port: DeflatePort }).port));
}

const product = entriesOf({
  "job/matrix/matrix": "LAYER {\nROW=1\nCONTEXT=BOARD\nTYPE=SIGNAL\nNAME=TOP\n}\n",
  "job/steps/pcb/layers/top/features": "UNITS=MM\n$0 r2000\nP 10 10 0 P 0 0\n",
  "job/steps/pcb/eda/data": "HDR test\nCMP REFDES=U1 PKG=QFN32\n",
});
const archive = () => new File([writeArchive(product, "job.tgz") as BlobPart], "job.tgz");
const noThermal = () => projectThermalTable(createEmptyProject());

describe("createFeatureExportClient", () => {
  it("draws the layer map in its worker, the cell table deflated in another, as the export does on this thread", async () => {
    const workers = { export: exportWorker(), deflate: deflateWorker() };
    const client = createFeatureExportClient({ export: () => workers.export, deflate: () => workers.deflate });
    const project = smallExportProject();
    const result = await client.materialMap({ project, sourceFileName: "job.tgz", odbFile: archive() });
    const direct = await exportMaterialMapFromCanonicalProject({ project, sourceFileName: "job.tgz", odbFile: archive() });
    expect(result.filename).toBe(direct.filename);
    const [got, want] = [await zipEntries(result.blob), await zipEntries(direct.blob)];
    expect(Object.keys(got)).toEqual(Object.keys(want));
    for (const name of Object.keys(want)) expect(Buffer.from(got[name]).equals(Buffer.from(want[name])), name).toBe(true);
    // The map's worker got the board, not the parts and instances.
    expect((workers.export.messages[0] as { project: { instances: object } }).project.instances).toEqual({});
  });

  it("keeps its worker for the exports that follow, and makes a new one after a crash", async () => {
    const made: ReturnType<typeof exportWorker>[] = [];
    const client = createFeatureExportClient({
      export: () => {
        made.push(exportWorker());
        return made[made.length - 1];
      },
    });
    const rewrite = () => client.floefdOdb(archive(), { exportMode: "full", thermalTable: noThermal() });
    await rewrite();
    await rewrite();
    expect(made).toHaveLength(1);
    const dying = rewrite();
    made[0].crash("out of memory");
    await expect(dying).rejects.toThrow(`${FEATURE_WORKER_FAILED}: out of memory`);
    expect(made[0].terminated).toBe(true);
    await rewrite();
    expect(made).toHaveLength(2);
  });

  it("hands Export ODB++ the project's thermal values as a table", async () => {
    const project = smallExportProject();
    // The record's U1 finds the instance u1 by its designator in any case.
    const [, instance] = Object.entries(project.instances)[0];
    project.instances = { u1: { ...instance, refDes: "u1" } };
    project.parts[instance.partId] = { ...project.parts[instance.partId], rjbKPerW: 7, rjcKPerW: 3 };
    const client = createFeatureExportClient({ export: exportWorker });
    const result = await client.floefdOdb(archive(), { exportMode: "full", thermalTable: projectThermalTable(project) });
    expect(result).toMatchObject({ filename: "job_floefd_odbpp.tgz", injectedCount: 1, cmpCount: 1, keptCmpCount: 1 });
    const eda = (await readArchive(new File([result.blob], result.filename))).find((entry) => entry.path.endsWith("eda/data"));
    expect(new TextDecoder().decode(eda?.data)).toContain("ATT rjb=7\nATT rjc=3");
  });

  it.each([
    ["a worker that stops", { export: () => fakeWorker((_message, _reply, fail) => fail("out of memory")) }, `${FEATURE_WORKER_FAILED}: out of memory`],
    [
      "a worker that cannot start",
      {
        export: () => {
          throw new Error("Workers are not allowed here");
        },
      },
      "Workers are not allowed here",
    ],
  ])("ends the export with the reason on %s", async (_name, workers, reason) => {
    const client = createFeatureExportClient(workers);
    await expect(client.floefdOdb(archive(), { exportMode: "full", thermalTable: noThermal() })).rejects.toThrow(reason);
  });

  it("ends an export with its reader's message and serves the next one", async () => {
    const client = createFeatureExportClient({ export: exportWorker });
    await expect(client.floefdOdb(new File(["x"], "job.rar"), { thermalTable: noThermal() })).rejects.toThrow("Unsupported archive format: job.rar");
    await expect(client.floefdOdb(archive(), { exportMode: "full", thermalTable: noThermal() })).resolves.toMatchObject({ cmpCount: 1 });
  });

  it("runs on this thread where no worker can be made", async () => {
    const client = createFeatureExportClient(null);
    const result = await client.floefdOdb(archive(), { exportMode: "full", thermalTable: noThermal() });
    expect(result).toMatchObject({ cmpCount: 1, injectedCount: 0 });
  });
});
