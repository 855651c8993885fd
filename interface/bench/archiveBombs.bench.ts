// Archive and workbook bombs: a 2 MB gzip tar holding 2 GiB and a 1.5 MB workbook holding one
// 1.5 GiB part, each once as it declares itself and once declaring far less than it holds. The
// readers must refuse each within a few hundred MB of memory: by the declared size before any
// inflating, or by counting while inflating (a gzip stream of one member against what it
// declares, anything else against the bound). Prints the time to the refusal, the growth of the
// process's peak memory and the refusal, with the machine reference.
// Run with `npm run bench:archive-bombs` (making the bombs takes a minute).

import { crc32, createDeflateRaw, createGzip } from "node:zlib";
import { afterAll, bench, describe } from "vitest";
import { readArchiveBytes } from "../lib/archive";
import { writeTar } from "../lib/archive/tar";
import { readPartWorkbook } from "../lib/library/partWorkbook";
import { buildXlsx } from "../lib/library/xlsxWriter";
import { unzipSync, zipSync } from "fflate";
import { machineReferenceMs } from "../testSupport/bench/machineReference";

const MIB = 1024 * 1024;

/** The compressed bytes of `total` zero bytes after `head`, made a mebibyte at a time. */
function compressZeros(stream: ReturnType<typeof createGzip>, head: Uint8Array, total: number): Promise<Uint8Array> {
  return new Promise((resolve, reject) => {
    const out: Buffer[] = [];
    stream.on("data", (chunk: Buffer) => out.push(chunk));
    stream.on("end", () => resolve(new Uint8Array(Buffer.concat(out))));
    stream.on("error", reject);
    const zeros = Buffer.alloc(MIB);
    let left = total;
    stream.write(head);
    const pump = () => {
      while (left > 0) {
        const piece = zeros.subarray(0, Math.min(MIB, left));
        left -= piece.length;
        if (!stream.write(piece)) return void stream.once("drain", pump);
      }
      stream.end();
    };
    pump();
  });
}

/** A tar of one file of `size` zero bytes, gzip-compressed. */
async function tarBomb(size: number): Promise<Uint8Array> {
  const header = writeTar([{ path: "bomb.bin", data: new Uint8Array(0) }]).subarray(0, 512);
  const sizeField = new TextEncoder().encode(size.toString(8).padStart(11, "0") + "\0");
  header.set(sizeField, 124);
  header.fill(0x20, 148, 156);
  const sum = header.reduce((total, byte) => total + byte, 0);
  header.set(new TextEncoder().encode(sum.toString(8).padStart(6, "0") + "\0"), 148);
  return compressZeros(createGzip({ level: 9 }), header, size);
}

/** A workbook whose package also holds a part of `size` zero bytes that declares `declared`. */
async function workbookBomb(size: number, declared: number): Promise<Uint8Array> {
  const name = new TextEncoder().encode("xl/worksheets/sheet2.xml");
  const data = await compressZeros(createDeflateRaw({ level: 9 }), new Uint8Array(0), size);
  const crc = crc32(Buffer.alloc(0));
  const local = new Uint8Array(30 + name.length);
  const central = new Uint8Array(46 + name.length);
  const lv = new DataView(local.buffer);
  const cv = new DataView(central.buffer);
  lv.setUint32(0, 0x04034b50, true);
  lv.setUint16(4, 20, true);
  lv.setUint16(8, 8, true);
  lv.setUint32(14, crc, true);
  lv.setUint32(18, data.length, true);
  lv.setUint32(22, declared, true);
  lv.setUint16(26, name.length, true);
  local.set(name, 30);
  cv.setUint32(0, 0x02014b50, true);
  cv.setUint16(6, 20, true);
  cv.setUint16(10, 8, true);
  cv.setUint32(16, crc, true);
  cv.setUint32(20, data.length, true);
  cv.setUint32(24, declared, true);
  cv.setUint16(28, name.length, true);
  central.set(name, 46);
  // Our own small workbook first, the bomb after it; one directory for both.
  const small = zipSync(unzipSync(buildXlsx({ name: "Sheet1", rows: [["PN"], ["R1"]] })), { level: 0 });
  const sv = new DataView(small.buffer, small.byteOffset, small.byteLength);
  const eocd = small.length - 22;
  const directoryAt = sv.getUint32(eocd + 16, true);
  const entries = sv.getUint16(eocd + 10, true);
  const bombAt = directoryAt;
  cv.setUint32(42, bombAt, true);
  const directory = new Uint8Array([...small.subarray(directoryAt, eocd), ...central]);
  const end = new Uint8Array(22);
  const ev = new DataView(end.buffer);
  ev.setUint32(0, 0x06054b50, true);
  ev.setUint16(8, entries + 1, true);
  ev.setUint16(10, entries + 1, true);
  ev.setUint32(12, directory.length, true);
  ev.setUint32(16, bombAt + local.length + data.length, true);
  const out = new Uint8Array(bombAt + local.length + data.length + directory.length + end.length);
  out.set(small.subarray(0, directoryAt), 0);
  out.set(local, bombAt);
  out.set(data, bombAt + local.length);
  out.set(directory, bombAt + local.length + data.length);
  out.set(end, out.length - 22);
  return out;
}

const declaringLess = (gzip: Uint8Array) => {
  const copy = gzip.slice();
  new DataView(copy.buffer).setUint32(copy.length - 4, 1000, true);
  return copy;
};

const tgz = await tarBomb(2 * 1024 * MIB);
const tgzLying = declaringLess(tgz);
const xlsx = await workbookBomb(1536 * MIB, 1536 * MIB);
const xlsxLying = await workbookBomb(1536 * MIB, 1000);

const rows: string[] = [];

function refusal(read: () => unknown): string {
  try {
    read();
    return "read (not refused)";
  } catch (error) {
    return error instanceof Error ? error.message : String(error);
  }
}

const measured = new Set<string>();

/** Times the first read under `label` (the bench may repeat it; repeats are not counted). */
function measure(label: string, bytes: Uint8Array, read: () => string) {
  if (measured.has(label)) return void read();
  measured.add(label);
  const peakBefore = process.resourceUsage().maxRSS;
  const start = performance.now();
  const said = read();
  const ms = performance.now() - start;
  const grew = (process.resourceUsage().maxRSS - peakBefore) / 1024;
  rows.push(`| ${label} | ${(bytes.length / MIB).toFixed(1)} | ${ms.toFixed(0)} | ${grew.toFixed(0)} | ${said} |`);
}

const readTgz = (bytes: Uint8Array) => () => refusal(() => readArchiveBytes("bomb.tgz", bytes));
const readXlsx = (bytes: Uint8Array) => () => {
  const reading = readPartWorkbook(bytes);
  return reading.ok ? "read (not refused)" : reading.error;
};

describe("archive and workbook bombs", () => {
  // Those refused by what they declare first: the peak only grows, and the ones that inflate
  // come last.
  const once = { iterations: 1, time: 0, warmupIterations: 0, warmupTime: 0 };
  bench("gzip tar of 2 GiB", () => measure("gzip tar of 2 GiB, declared", tgz, readTgz(tgz)), once);
  bench("workbook part of 1.5 GiB", () => measure("workbook part of 1.5 GiB, declared", xlsx, readXlsx(xlsx)), once);
  bench("workbook part declaring less than its 1.5 GiB", () =>
    measure("workbook part of 1.5 GiB declaring 1000 bytes", xlsxLying, readXlsx(xlsxLying)), once);
  bench("gzip tar declaring less than its 2 GiB", () =>
    measure("gzip tar of 2 GiB declaring 1000 bytes", tgzLying, readTgz(tgzLying)), once);
});

afterAll(() => {
  const reference = machineReferenceMs();
  console.log("\n| bomb | file (MB) | until refused (ms) | peak memory grew (MB) | refusal |\n|---|---:|---:|---:|---|");
  console.log(rows.join("\n"));
  console.log(`\nmachine reference: 10^7 integer additions in ${reference.toFixed(1)} ms`);
});
