import { describe, expect, it } from "vitest";
import { readIdfFixture as fixture } from "../../fixtures.mjs";
import { buildIdfProject, type IdfImportInput } from "../../lib/idf";
import { answerIdfBuildRequest, idfBuildMessages, type IdfBuildRequest } from "../../lib/idf/idfBuildWorkerProtocol";
import { IDF_BUILDER_CLOSED, IDF_BUILD_WORKER_FAILED, createIdfBuilder, type IdfBuildWorker } from "./idfBuildClient";

interface WorkerLog {
  made: number;
  terminated: number;
  /** Requests the next worker made takes and never answers, before it crashes on the one after. */
  crashOn?: number;
}

/** A factory of workers that answer as the real one does, on later turns, each message a structured copy. */
function fakeWorkers(log: WorkerLog, pieceSize?: number): () => IdfBuildWorker {
  return () => {
    log.made += 1;
    const listeners = new Map<string, ((event: Event) => void)[]>();
    const emit = (type: string, event: Event) => listeners.get(type)?.forEach((listener) => listener(event));
    let taken = 0;
    const crashOn = log.crashOn;
    log.crashOn = undefined;
    return {
      addEventListener: (type, listener) => listeners.set(type, [...(listeners.get(type) ?? []), listener]),
      terminate: () => void (log.terminated += 1),
      postMessage: (message) => {
        const request = structuredClone(message) as IdfBuildRequest;
        taken += 1;
        const crash = crashOn !== undefined && taken > crashOn;
        if (crashOn !== undefined && !crash) return;
        setTimeout(() => {
          if (crash) emit("error", Object.assign(new Event("error"), { message: "out of memory" }));
          else for (const reply of idfBuildMessages(answerIdfBuildRequest(request), pieceSize)) {
            emit("message", new MessageEvent("message", { data: structuredClone(reply) }));
          }
        }, 0);
      },
    };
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
  it("builds every import in one worker, made ahead by prepare, the very project the page's thread builds", async () => {
    const log: WorkerLog = { made: 0, terminated: 0 };
    const builder = createIdfBuilder(fakeWorkers(log));
    builder.prepare();
    expect(log.made).toBe(1);
    const built = await builder.build(INPUT);
    expect(built).toEqual(buildIdfProject(INPUT));
    expect(Object.keys(built.project.instances).length).toBeGreaterThan(10);
    // Two imports at once, each answered with its own project.
    const small = { ...INPUT, empText: null };
    const [again, withoutLibrary] = await Promise.all([builder.build(INPUT), builder.build(small)]);
    expect(again).toEqual(built);
    expect(withoutLibrary).toEqual(buildIdfProject(small));
    expect(log).toEqual({ made: 1, terminated: 0 });
    builder.dispose();
    expect(log.terminated).toBe(1);
  });

  it("joins instances and placement records sent in pieces smaller than the board, whole and in order", async () => {
    const log: WorkerLog = { made: 0, terminated: 0 };
    const built = await createIdfBuilder(fakeWorkers(log, 7)).build(INPUT);
    expect(built).toEqual(buildIdfProject(INPUT));
    expect(Object.keys(built.project.instances)).toEqual(Object.keys(buildIdfProject(INPUT).project.instances));
  });

  it("rejects what a crashed worker held with its message, and builds the next import in a fresh worker", async () => {
    const log: WorkerLog = { made: 0, terminated: 0, crashOn: 1 };
    const builder = createIdfBuilder(fakeWorkers(log));
    const first = builder.build(INPUT);
    const second = builder.build(INPUT);
    await expect(first).rejects.toThrow(`${IDF_BUILD_WORKER_FAILED}: out of memory`);
    await expect(second).rejects.toThrow(`${IDF_BUILD_WORKER_FAILED}: out of memory`);
    expect(log).toEqual({ made: 1, terminated: 1 });
    expect((await builder.build(INPUT)).outlineCount).toBe(buildIdfProject(INPUT).outlineCount);
    expect(log.made).toBe(2);
  });

  it("ends the requests it holds when the page ends it, and makes a worker again when asked", async () => {
    const log: WorkerLog = { made: 0, terminated: 0, crashOn: 5 };
    const builder = createIdfBuilder(fakeWorkers(log));
    const held = builder.build(INPUT);
    builder.dispose();
    await expect(held).rejects.toThrow(IDF_BUILDER_CLOSED);
    expect(log).toEqual({ made: 1, terminated: 1 });
    expect((await builder.build(INPUT)).outlineCount).toBe(buildIdfProject(INPUT).outlineCount);
  });

  it("rejects when no worker can be made, and builds on the page's thread where there are no workers", async () => {
    const builder = createIdfBuilder(() => {
      throw new Error("no workers here");
    });
    builder.prepare();
    await expect(builder.build(INPUT)).rejects.toThrow("no workers here");
    expect((await createIdfBuilder(null).build(INPUT)).outlineCount).toBe(buildIdfProject(INPUT).outlineCount);
  });
});
