// The benchmark page: the part-library page's own work for a workbook export and import of
// 100,000 parts, with the workbook written and read in the page's real worker. Meanwhile a
// probe asks the page's thread every 20 ms; how late it answers is how late a click would be.

import { importPartRows } from "../../lib/bridge";
import type { HostInternals, ImportResult, PartRecord } from "../../lib/bridge";
import { decodeBase64 } from "../../lib/bridge/base64";
import { readRecordLines, writeRecordLines } from "../../lib/bridge/recordLines";
import { rowPartNumbers, withStoredRja } from "../../lib/library";
import { defaultPartWorkbookClient } from "../../pages/library/partWorkbookClient";
import { benchPartRecord } from "../benchParts";

const PROBE_MS = 20;

function machineReference(): number {
  const begin = performance.now();
  let sum = 0;
  for (let i = 0; i < 10_000_000; i += 1) sum += i;
  return sum > 0 ? performance.now() - begin : 0;
}

function libraryRecord(i: number): PartRecord {
  return benchPartRecord(i, { rja: 120, createdAt: "2026-12-16 12:00:00", updatedAt: "2026-12-16 12:00:00" });
}

/**
 * Runs `send` against a stand-in desktop host: every command's arguments are written as one
 * JSON text, as the bridge's message is, and a piece of an import is answered as the native
 * side answers it. Answers the bytes sent, the largest message and the number of messages.
 */
async function sendToStandInHost(send: () => Promise<ImportResult>) {
  let bytes = 0;
  let largest = 0;
  let messages = 0;
  let staged = 0;
  (window as unknown as { __OSTRAVANE_INTERNALS__: HostInternals }).__OSTRAVANE_INTERNALS__ = {
    invoke: async (_command, args) => {
      const text = JSON.stringify(args ?? {});
      bytes += text.length;
      largest = Math.max(largest, text.length);
      messages += 1;
      const rows = String(args?.rows ?? "").split("\n").length - 1;
      const piece = args?.piece as { index: number; count: number } | undefined;
      staged += rows;
      if (piece && piece.index + 1 < piece.count) return { staged };
      return { imported: staged, message: `Imported ${staged} parts` };
    },
    listen: async () => async () => undefined,
  };
  const answer = await send();
  if (answer.imported !== staged) throw new Error(`the stand-in host imported ${answer.imported} of ${staged} rows`);
  return { bytes, largest, messages };
}

// The stage under way, for the probe: where the thread answered latest.
let stageUnderWay = "";
const worstLateByStage: Record<string, number> = {};

/** Runs `work` while probing the thread; answers its time and the probe's lateness. */
async function probed<T>(work: () => Promise<T>) {
  const late: number[] = [];
  let expected = performance.now() + PROBE_MS;
  let running = true;
  const tick = () => {
    const now = performance.now();
    late.push(Math.max(0, now - expected));
    worstLateByStage[stageUnderWay] = Math.max(worstLateByStage[stageUnderWay] ?? 0, now - expected);
    expected = now + PROBE_MS;
    if (running) setTimeout(tick, PROBE_MS);
  };
  setTimeout(tick, PROBE_MS);
  const begin = performance.now();
  const value = await work();
  const ms = performance.now() - begin;
  running = false;
  late.sort((a, b) => a - b);
  return { value, ms, worstLate: late.at(-1) ?? 0, p95Late: late[Math.floor(late.length * 0.95)] ?? 0 };
}

async function run(parts: number) {
  const reference = machineReference();
  const client = defaultPartWorkbookClient();
  // The host's answer to db_get_parts: JSON lines, which the page reads a slice at a time.
  const listBytes = new TextEncoder().encode(await writeRecordLines(Array.from({ length: parts }, (_, i) => libraryRecord(i))));
  const listed = async () => (await readRecordLines(listBytes, parts, "The part list")) as PartRecord[];

  const stages: Record<string, number> = {};
  let mark = 0;
  // Each stage is named when it ends; the next one is named in `stages` order.
  const order = [
    "export: list decoded",
    "export: workbook built in the worker",
    "export: message written",
    "import: workbook read in the worker",
    "import: stored Rja looked up",
    "import: rows sent",
    "import: list decoded",
  ];
  stageUnderWay = order[0];
  const stage = (name: string) => {
    const now = performance.now();
    stages[name] = now - mark;
    mark = now;
    stageUnderWay = order[order.indexOf(name) + 1] ?? "";
  };
  const exported = await probed(async () => {
    mark = performance.now();
    const records = await listed();
    stage("export: list decoded");
    const built = await client.build(records);
    stage("export: workbook built in the worker");
    // What writeBase64File sends: the path and the bytes as base64 text, in one message.
    const message = JSON.stringify({ path: "/home/user/Part Library.xlsx", data: built.base64 });
    stage("export: message written");
    return { base64: built.base64, messageLength: message.length };
  });

  const workbookBytes = decodeBase64(exported.value.base64);
  const workbook = new File([workbookBytes as Uint8Array<ArrayBuffer>], "Part Library.xlsx");
  const imported = await probed(async () => {
    mark = performance.now();
    const rows = await client.read(workbook);
    stage("import: workbook read in the worker");
    const lookup = JSON.stringify({ partNumbers: rowPartNumbers(rows) });
    const stored = await listed();
    stage("import: stored Rja looked up");
    // importPartRows itself, to a stand-in host that writes each message as the bridge does
    // (one JSON text per call, on the page's thread) and answers as the native side.
    const sent = await sendToStandInHost(() => withStoredRja(rows, stored).then(importPartRows));
    stage("import: rows sent");
    // The refreshed list after the import.
    const shown = (await listed()).length;
    stage("import: list decoded");
    return { rows: rows.length, messageLength: lookup.length + sent.bytes, largestMessage: sent.largest, messages: sent.messages, shown };
  });
  if (imported.value.rows !== parts) throw new Error(`the workbook read back ${imported.value.rows} of ${parts} rows`);

  return {
    parts,
    reference,
    stages,
    worstLateByStage: { ...worstLateByStage },
    workbookBytes: workbookBytes.byteLength,
    export: { ms: exported.ms, worstLate: exported.worstLate, p95Late: exported.p95Late, messageBytes: exported.value.messageLength },
    import: {
      ms: imported.ms,
      worstLate: imported.worstLate,
      p95Late: imported.p95Late,
      messageBytes: imported.value.messageLength,
      largestMessageBytes: imported.value.largestMessage,
      messages: imported.value.messages,
    },
  };
}

Object.assign(window, { __workbookBench: { run } });
