// The cell table ("layer_map_pixels.csv") is the map's largest file, often ten megabytes:
// its DEFLATE goes on beside the drawing of the layers, a layer's lines at a time, in a
// worker of its own where the page gives one (through a message port), else in this thread.

import { Deflate } from "fflate";
import { concatBytes } from "../core/bytes";
import { crc32 } from "../core/crc32";

/** A file's raw DEFLATE data with the size and CRC-32 of what it holds, as a ZIP entry needs them. */
export interface DeflatedFile {
  data: Uint8Array;
  size: number;
  crc: number;
}

export interface CellTableDeflater {
  /** Adds the next bytes of the file; the deflater may keep the array (it is the caller's no longer). */
  push(bytes: Uint8Array): void;
  /** The file once every piece is in. */
  finish(): Promise<DeflatedFile>;
}

/** Level 1: the table deflates to the same size as at the default level, in a third of the time. */
const LEVEL = 1;

/** The deflating itself, wherever it runs. */
class DeflateState {
  private readonly chunks: Uint8Array[] = [];
  private readonly stream = new Deflate({ level: LEVEL }, (chunk) => this.chunks.push(chunk));
  private crc = 0;
  private size = 0;

  push(bytes: Uint8Array): void {
    this.crc = crc32(bytes, 0, bytes.length, this.crc);
    this.size += bytes.length;
    this.stream.push(bytes, false);
  }

  finish(): DeflatedFile {
    this.stream.push(new Uint8Array(0), true);
    return { data: concatBytes(this.chunks), size: this.size, crc: this.crc };
  }
}

/** Deflates in this thread. */
export function deflateHere(): CellTableDeflater {
  const state = new DeflateState();
  return { push: (bytes) => state.push(bytes), finish: async () => state.finish() };
}

/** What goes over the port: pieces, then the end; back comes the file or the failure. */
type DeflateMessage = { piece: Uint8Array } | { end: true };
type DeflateReply = { file: DeflatedFile } | { error: string };

/** What a deflater needs of a message port; the browser's MessagePort fits. */
export interface DeflatePort {
  postMessage(message: unknown, transfer?: Transferable[]): void;
  onmessage: ((event: MessageEvent) => void) | null;
  close(): void;
}

/** Deflates in the worker at the other end of `port` (one that runs `serveDeflate`). */
export function deflateThrough(port: DeflatePort): CellTableDeflater {
  const answer = new Promise<DeflatedFile>((resolve, reject) => {
    port.onmessage = (event) => {
      const reply = event.data as DeflateReply;
      port.close();
      if ("file" in reply) resolve(reply.file);
      else reject(new Error(reply.error));
    };
  });
  return {
    push(bytes) {
      port.postMessage({ piece: bytes } satisfies DeflateMessage, [bytes.buffer as ArrayBuffer]);
    },
    finish() {
      port.postMessage({ end: true } satisfies DeflateMessage);
      return answer;
    },
  };
}

/** The worker's side: deflates the pieces that come over `port` and answers the file at the end. */
export function serveDeflate(port: DeflatePort): void {
  let state = new DeflateState();
  port.onmessage = (event) => {
    const message = event.data as DeflateMessage;
    try {
      if ("piece" in message) {
        state.push(message.piece);
        return;
      }
      const file = state.finish();
      state = new DeflateState();
      port.postMessage({ file } satisfies DeflateReply, [file.data.buffer as ArrayBuffer]);
    } catch (error) {
      port.postMessage({ error: error instanceof Error ? error.message : String(error) } satisfies DeflateReply);
    }
  };
}
