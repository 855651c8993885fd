import { describe, expect, it } from "vitest";
import { readIdfFixture as fixture } from "../../fixtures.mjs";
import { buildIdfProject, type IdfImportInput } from "../../lib/idf";
import { answerIdfBuildRequest, idfBuildMessages, type IdfBuildRequest } from "../../lib/idf/idfBuildWorkerProtocol";
import { IDF_BUILD_WORKER_FAILED, createIdfBuilder, type IdfBuildWorker } from "./idfBuildClient";

/** A worker that answers as the real one does, on later turns, each message a structured copy. */
function fakeWorker(log: { terminated: number }, crash = false, pieceSize?: number): IdfBuildWorker {
  const listeners = new Map<string, ((event: Event) => void)[]>();
  const emit = (type: string, event: Event) => listeners.get(type)?.forEach((listener) => listener(event));
  return {
    addEventListener: (type, listener) => listeners.set(type, [...(listeners.get(type) ?? []), listener]),
    terminate: () => void (log.terminated += 1),
    postMessage: (message) => {
      const request = structuredClone(message) as IdfBuildRequest;
      setTimeout(() => {
        if (crash) emit("error", Object.assign(new Event("error"), { message: "out of memory" }));
        else for (const message of idfBuildMessages(answerIdfBuildRequest(request), pieceSize)) {
          emit("message", new MessageEvent("message", { data: structuredClone(message) }));
        }
      }, 0);
    },
  };
}

const INPUT: IdfImportInput = {
  emnText: fixture("StickHub_mm.emn"),
  emnFileName: "StickHub_mm.emn",
  empText: fixture("StickHub_mm.emp"),
  emnEncoding: "utf-8",
  empEncoding: "utf-8",
};

describe("createIdfBuilder", () => {
  it("builds in a worker of its own the very project the page's thread builds, and ends the worker", async () => {
    const log = { terminated: 0 };
    const built = await createIdfBuilder(() => fakeWorker(log))(INPUT);
    expect(built).toEqual(buildIdfProject(INPUT));
    expect(Object.keys(built.project.instances).length).toBeGreaterThan(10);
    expect(log.terminated).toBe(1);
    // In pieces smaller than the board: instances and placements come back whole and in order.
    const pieced = await createIdfBuilder(() => fakeWorker(log, false, 7))(INPUT);
    expect(pieced).toEqual(built);
    expect(Object.keys(pieced.project.instances)).toEqual(Object.keys(built.project.instances));
    expect(log.terminated).toBe(2);
  });

  it("rejects with a crashed worker's message, and builds on the page's thread where no worker can be made", async () => {
    const log = { terminated: 0 };
    await expect(createIdfBuilder(() => fakeWorker(log, true))(INPUT)).rejects.toThrow(`${IDF_BUILD_WORKER_FAILED}: out of memory`);
    await expect(createIdfBuilder(() => { throw new Error("no workers here"); })(INPUT)).rejects.toThrow("no workers here");
    expect(log.terminated).toBe(1);
    expect((await createIdfBuilder(null)(INPUT)).outlineCount).toBe(buildIdfProject(INPUT).outlineCount);
  });
});
