import { describe, expect, it } from "vitest";
import { answerPartWorkbookRequest } from "../../lib/library/partWorkbookWorkerProtocol";
import type { PartWorkbookRequest } from "../../lib/library/partWorkbookWorkerProtocol";
import { WORKBOOK_WORKER_FAILED, createPartWorkbookClient } from "./partWorkbookClient";
import type { WorkbookWorker } from "./partWorkbookClient";

/** A worker that answers as the real one does, on a later turn, and records what it was handed. */
function fakeWorker(log: { transferred: number; terminated: number }, crash = false): WorkbookWorker {
  const listeners = new Map<string, ((event: Event) => void)[]>();
  const emit = (type: string, event: Event) => listeners.get(type)?.forEach((listener) => listener(event));
  return {
    addEventListener: (type, listener) => listeners.set(type, [...(listeners.get(type) ?? []), listener]),
    terminate: () => void (log.terminated += 1),
    postMessage: (message, transfer) => {
      log.transferred += transfer.length;
      setTimeout(() => {
        if (crash) emit("error", Object.assign(new Event("error"), { message: "out of memory" }));
        else emit("message", new MessageEvent("message", { data: answerPartWorkbookRequest(message as PartWorkbookRequest).reply }));
      }, 0);
    },
  };
}

describe("createPartWorkbookClient", () => {
  it("builds a workbook in the worker and reads it back there, ending each worker", async () => {
    const log = { transferred: 0, terminated: 0 };
    const client = createPartWorkbookClient(() => fakeWorker(log));
    const bytes = await client.build([["R1", null, "Resistor", 0.1]]);
    const rows = await client.read(new Blob([bytes as Uint8Array<ArrayBuffer>]));
    expect(rows).toEqual([{ partNumber: "R1", description: "Resistor", power: 0.1 }]);
    expect(log).toEqual({ transferred: 1, terminated: 2 });
  });

  it("rejects with the reader's reason, a crashed worker's message, or a too large file unread", async () => {
    const log = { transferred: 0, terminated: 0 };
    await expect(createPartWorkbookClient(() => fakeWorker(log)).read(new Blob(["PN\nR1"]))).rejects.toThrow(
      "The file is not an Excel workbook (.xlsx or .xls).",
    );
    await expect(createPartWorkbookClient(() => fakeWorker(log, true)).build()).rejects.toThrow(`${WORKBOOK_WORKER_FAILED}: out of memory`);
    const huge = { size: 30 * 1024 * 1024, arrayBuffer: () => Promise.reject(new Error("read")) } as unknown as Blob;
    await expect(createPartWorkbookClient(() => fakeWorker(log)).read(huge)).rejects.toThrow("The workbook is 30.0 MB");
    expect(log.terminated).toBe(2);
  });

  it("answers on the page's own thread where no worker can be made", async () => {
    const client = createPartWorkbookClient(null);
    expect(await client.read(new Blob([(await client.build([["Q1"]])) as Uint8Array<ArrayBuffer>]))).toEqual([{ partNumber: "Q1" }]);
  });
});
