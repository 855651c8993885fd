import { inflateRawSync, crc32 as zlibCrc32 } from "node:zlib";
import { describe, expect, it } from "vitest";
import { deflateHere, deflateThrough, serveDeflate, type CellTableDeflater, type DeflatePort } from "./cellTableDeflate";

const pieces = () => [new TextEncoder().encode("layer,x_index\n"), new Uint8Array(70_000).map((_, i) => 48 + (i % 10)), new Uint8Array(0), new TextEncoder().encode("\nend")];

async function deflateAll(deflater: CellTableDeflater) {
  const parts = pieces();
  const whole = Buffer.concat(parts.map((part) => Buffer.from(part)));
  for (const part of parts) deflater.push(part);
  return { file: await deflater.finish(), whole };
}

describe("cell table deflaters", () => {
  it.each([
    ["in this thread", () => deflateHere()],
    [
      "in a worker at the end of a message port",
      () => {
        const channel = new MessageChannel();
        serveDeflate(channel.port2 as unknown as DeflatePort);
        return deflateThrough(channel.port1 as unknown as DeflatePort);
      },
    ],
  ])("give the pieces' raw DEFLATE data with their size and CRC-32, %s", async (_where, make) => {
    const { file, whole } = await deflateAll(make());
    expect(Buffer.from(inflateRawSync(file.data))).toEqual(whole);
    expect(file.size).toBe(whole.length);
    expect(file.crc).toBe(zlibCrc32(whole));
    expect(file.data.length).toBeLessThan(whole.length / 10);
  });

  it("passes on the other end's failure", async () => {
    const channel = new MessageChannel();
    channel.port2.onmessage = () => channel.port2.postMessage({ error: "out of memory" });
    const deflater = deflateThrough(channel.port1 as unknown as DeflatePort);
    await expect(deflater.finish()).rejects.toThrow("out of memory");
    channel.port2.close();
  });
});
