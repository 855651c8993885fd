import { describe, expect, it, vi } from "vitest";
import type { OdbPreviewResult } from "../../lib/odb";
import { createOdbPreviewClient, EMPTY_RESULT_MESSAGE, SUPERSEDED_MESSAGE, WORKER_MISSING_MESSAGE, type PreviewWorker } from "./odbPreviewClient";

/** A worker stand-in: records posts, and lets the test answer or crash it. */
class FakeWorker implements PreviewWorker {
  posted: Array<{ id: number; type: string; rotationMode: string }> = [];
  terminated = false;
  private listeners = new Map<string, Array<(event: Event) => void>>();
  postMessage(message: unknown) {
    this.posted.push(message as { id: number; type: string; rotationMode: string });
  }
  terminate() {
    this.terminated = true;
  }
  addEventListener(type: string, listener: (event: Event) => void) {
    this.listeners.set(type, [...(this.listeners.get(type) ?? []), listener]);
  }
  emit(type: string, event: object) {
    for (const listener of this.listeners.get(type) ?? []) listener({ type, ...event } as unknown as Event);
  }
  reply(data: object) {
    this.emit("message", { data });
  }
  get lastId() {
    return this.posted[this.posted.length - 1].id;
  }
}

const file = new File(["x"], "job.zip");
const RESULT = { count: 1 } as OdbPreviewResult;

function setup() {
  const workers: FakeWorker[] = [];
  const client = createOdbPreviewClient(() => {
    const worker = new FakeWorker();
    workers.push(worker);
    return worker;
  });
  return { client, workers };
}

describe("createOdbPreviewClient", () => {
  it("posts the request with an id and answers the result after its stages", async () => {
    const { client, workers } = setup();
    const stages: string[] = [];
    const answer = client.request(file, "cw", (_stage, message) => stages.push(message));
    const [worker] = workers;
    expect(worker.posted).toEqual([{ type: "PARSE_ODB_PREVIEW", id: 1, file, rotationMode: "cw" }]);
    worker.reply({ type: "ODB_PREVIEW_STAGE", id: 1, stage: "a", message: "Reading", progress: 1 });
    worker.reply({ type: "ODB_PREVIEW_DONE", id: 1, data: RESULT });
    await expect(answer).resolves.toBe(RESULT);
    expect(stages).toEqual(["Reading"]);
  });

  it.each([
    ["an error answer", { type: "ODB_PREVIEW_ERROR", id: 1, error: "Unsupported archive format: a.rar" }, "Unsupported archive format: a.rar"],
    ["an empty result", { type: "ODB_PREVIEW_DONE", id: 1, data: null }, EMPTY_RESULT_MESSAGE],
  ])("fails on %s", async (_name, reply, message) => {
    const { client, workers } = setup();
    const answer = client.request(file, "raw");
    workers[0].reply(reply);
    await expect(answer).rejects.toThrow(message);
  });

  it("ends a request still under way with its worker, and reads the new one in a fresh worker", async () => {
    const { client, workers } = setup();
    const stage = vi.fn();
    const first = client.request(file, "raw");
    const second = client.request(file, "raw", stage);
    await expect(first).rejects.toThrow(SUPERSEDED_MESSAGE);
    expect(workers).toHaveLength(2);
    expect(workers[0].terminated).toBe(true);
    expect(workers[1].posted).toEqual([{ type: "PARSE_ODB_PREVIEW", id: 2, file, rotationMode: "raw" }]);
    // What the ended worker still sends is not heard.
    workers[0].reply({ type: "ODB_PREVIEW_STAGE", id: 2, stage: "old", message: "old", progress: 9 });
    workers[0].reply({ type: "ODB_PREVIEW_DONE", id: 2, data: { count: 99 } });
    workers[1].reply({ type: "ODB_PREVIEW_DONE", id: 1, data: { count: 98 } });
    workers[1].reply({ type: "ODB_PREVIEW_DONE", id: 2, data: RESULT });
    await expect(second).resolves.toBe(RESULT);
    expect(stage).not.toHaveBeenCalled();
    // A worker that has answered is idle: the next request goes to it.
    const third = client.request(file, "raw");
    expect(workers).toHaveLength(2);
    workers[1].reply({ type: "ODB_PREVIEW_DONE", id: 3, data: RESULT });
    await expect(third).resolves.toBe(RESULT);
    expect(workers[1].terminated).toBe(false);
  });

  it.each([
    ["an error event with its message", "error", { message: "Uncaught RangeError" }, "ODB preview worker failed: Uncaught RangeError"],
    ["a script that fails to load", "error", {}, "ODB preview worker failed to load or stopped"],
    ["a message that cannot be read", "messageerror", {}, "ODB preview worker sent a message that could not be read"],
  ])("ends the request on %s and starts a fresh worker for the next one", async (_name, type, event, message) => {
    const { client, workers } = setup();
    const answer = client.request(file, "raw");
    workers[0].emit(type, event);
    await expect(answer).rejects.toThrow(message);
    expect(workers[0].terminated).toBe(true);
    expect(workers).toHaveLength(1);
    const next = client.request(file, "raw");
    expect(workers).toHaveLength(2);
    workers[0].reply({ type: "ODB_PREVIEW_DONE", id: workers[1].lastId, data: { count: 5 } });
    workers[1].reply({ type: "ODB_PREVIEW_DONE", id: workers[1].lastId, data: RESULT });
    await expect(next).resolves.toBe(RESULT);
  });

  it("fails without a worker, and after it is disposed", async () => {
    await expect(createOdbPreviewClient(null).request(file, "raw")).rejects.toThrow(WORKER_MISSING_MESSAGE);
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    const broken = createOdbPreviewClient(() => {
      throw new Error("Worker is not defined");
    });
    await expect(broken.request(file, "raw")).rejects.toThrow(WORKER_MISSING_MESSAGE);
    const { client, workers } = setup();
    const pending = client.request(file, "raw");
    client.dispose();
    expect(workers[0].terminated).toBe(true);
    await expect(pending).rejects.toThrow(WORKER_MISSING_MESSAGE);
    await expect(client.request(file, "raw")).rejects.toThrow(WORKER_MISSING_MESSAGE);
  });
});
