import { describe, expect, it } from "vitest";
import type { PartRecord } from "../../lib/bridge";
import { decodeBase64 } from "../../lib/bridge/base64";
import { createPartWorkbookWorker } from "./partWorkbookWorker";
import type { PartWorkbookRequest } from "./partWorkbookWorker";
import { WORKBOOK_PIECE } from "../../lib/library/partWorkbookPieces";
import { WORKBOOK_WORKER_FAILED, createPartWorkbookClient } from "./partWorkbookClient";
import type { WorkbookWorker } from "./partWorkbookClient";

/** A worker that answers as the real one does, on a later turn, and records what it was handed. */
function fakeWorker(log: { transferred: number; terminated: number; messages: number }, crash = false): WorkbookWorker {
  const listeners = new Map<string, ((event: Event) => void)[]>();
  const emit = (type: string, event: Event) => listeners.get(type)?.forEach((listener) => listener(event));
  const handle = createPartWorkbookWorker((reply) => setTimeout(() => emit("message", new MessageEvent("message", { data: reply })), 0));
  return {
    addEventListener: (type, listener) => listeners.set(type, [...(listeners.get(type) ?? []), listener]),
    terminate: () => void (log.terminated += 1),
    postMessage: (message, transfer) => {
      log.transferred += transfer.length;
      log.messages += 1;
      setTimeout(() => {
        if (crash) emit("error", Object.assign(new Event("error"), { message: "out of memory" }));
        else handle(message as PartWorkbookRequest);
      }, 0);
    },
  };
}

function record(partNumber: string, description: string | null): PartRecord {
  return {
    id: 1, partNumber, vendorCode: null, description, power: 0.1, rja: null, rjb: null, rjc: null, tjLimit: null, tcLimit: null,
    packageType: null, footprint: null, height: null, thermalModelPath: null, materialName: null, createdAt: "", updatedAt: "",
  };
}

describe("createPartWorkbookClient", () => {
  it("builds a workbook in the worker and reads it back there, ending each worker", async () => {
    const log = { transferred: 0, terminated: 0, messages: 0 };
    const client = createPartWorkbookClient(() => fakeWorker(log));
    const built = await client.build([record("R1", "Resistor"), record("LONG", "x".repeat(40_000))]);
    expect(built).toMatchObject({ written: 1, leftOut: [{ partNumber: "LONG", titles: ["Description"] }] });
    const { rows } = await client.read(new Blob([decodeBase64(built.base64) as Uint8Array<ArrayBuffer>]));
    expect(rows).toEqual([{ partNumber: "R1", description: "Resistor", power: 0.1 }]);
    expect(log).toEqual({ transferred: 1, terminated: 2, messages: 3 });
  });

  it("rejects with the reader's reason, a crashed worker's message, or a too large file unread", async () => {
    const log = { transferred: 0, terminated: 0, messages: 0 };
    await expect(createPartWorkbookClient(() => fakeWorker(log)).read(new Blob(["PN\nR1"]))).rejects.toThrow(
      "The file is not an Excel workbook (.xlsx or .xls).",
    );
    await expect(createPartWorkbookClient(() => fakeWorker(log, true)).build()).rejects.toThrow(`${WORKBOOK_WORKER_FAILED}: out of memory`);
    const huge = { size: 30 * 1024 * 1024, arrayBuffer: () => Promise.reject(new Error("read")) } as unknown as Blob;
    await expect(createPartWorkbookClient(() => fakeWorker(log)).read(huge)).rejects.toThrow("The workbook is 30.0 MB");
    expect(log.terminated).toBe(2);
  });

  it("sends records and answers rows in pieces, so no one message holds the page for long", async () => {
    const log = { transferred: 0, terminated: 0, messages: 0 };
    const client = createPartWorkbookClient(() => fakeWorker(log));
    const records = Array.from({ length: 2 * WORKBOOK_PIECE + 1 }, (_, i) => record(`P${i}`, null));
    const built = await client.build(records);
    expect(built.written).toBe(records.length);
    expect(log.messages).toBe(4);
    const { rows } = await client.read(new Blob([decodeBase64(built.base64) as Uint8Array<ArrayBuffer>]));
    expect(rows.map((row) => row.partNumber)).toEqual(records.map((r) => r.partNumber));
  });

  it("answers on the page's own thread where no worker can be made", async () => {
    const client = createPartWorkbookClient(null);
    const built = await client.build([record("Q1", null)]);
    expect(await client.read(new Blob([decodeBase64(built.base64) as Uint8Array<ArrayBuffer>]))).toEqual({ rows: [{ partNumber: "Q1", power: 0.1 }], notes: [] });
    const template = await client.build();
    expect(template.written).toBe(0);
    expect(template.byteLength).toBeGreaterThan(0);
  });
});
