// Large contents the page hands to the host as bytes, outside the bridge's messages: the web
// process extension copies them into a memory file sealed against change and the host holds
// it under a one-time token, which a command's argument then names ({ upload, byteLength }).
// The host claims the bytes where the command runs, so neither they nor a JSON text of them
// pass through its main loop; a message carries at most 16 MB. Where the road is missing (a
// browser, a test host) contents ride in the message as before.

import { yieldToPage } from "../core/pageTurn";
import { encodeBase64 } from "./base64";
import type { GiveTransfer } from "./host";

/** The argument that names bytes handed to the host beforehand. */
export interface UploadReference {
  upload: string;
  byteLength: number;
}

/** Contents of this many characters or bytes and more go as an upload where the host takes them. */
export const UPLOAD_FROM = 64 * 1024;

/** Characters encoded per slice of a long text; the page gets its turn between slices. */
export const TEXT_SLICE_CHARS = 4 * 1024 * 1024;

function giveRoad(): GiveTransfer | null {
  if (typeof window === "undefined") return null;
  const give = window.__OSTRAVANE_GIVE_TRANSFER__;
  return typeof give === "function" ? give : null;
}

/** True where the host takes uploads (its window with the web process extension). */
export function canUpload(): boolean {
  return giveRoad() !== null;
}

function isHighSurrogate(code: number): boolean {
  return code >= 0xd800 && code <= 0xdbff;
}

/** A text that may come in pieces (a project's file, written a batch of entries at a time). */
export type TextPieces = string | readonly string[];

/** The length of a text given whole or in pieces. */
export function textLength(text: TextPieces): number {
  return typeof text === "string" ? text.length : text.reduce((sum, piece) => sum + piece.length, 0);
}

/**
 * The UTF-8 bytes of a text as pieces of at most `sliceChars` characters each, encoded one
 * slice per turn of the page. A slice never ends between the two halves of a surrogate pair,
 * and a text in pieces is encoded as the text they join into (a pair split across two of its
 * pieces is encoded whole).
 */
export async function encodeTextPieces(
  text: TextPieces,
  pause: () => Promise<void> = yieldToPage,
  sliceChars = TEXT_SLICE_CHARS,
): Promise<Uint8Array[]> {
  const encoder = new TextEncoder();
  const given = typeof text === "string" ? [text] : text;
  const pieces: Uint8Array[] = [];
  let carried = ""; // the first half of a pair whose second half starts the next piece
  for (let index = 0; index < given.length; index += 1) {
    const piece = carried + given[index];
    const last = index === given.length - 1;
    carried = "";
    let start = 0;
    while (start < piece.length) {
      let end = Math.min(start + sliceChars, piece.length);
      if (isHighSurrogate(piece.charCodeAt(end - 1))) {
        if (end < piece.length) end = end - 1 > start ? end - 1 : end + 1;
        else if (!last) {
          carried = piece.slice(end - 1);
          end -= 1;
        }
      }
      if (end === start) break; // nothing but the carried half was left
      if (pieces.length > 0) await pause();
      pieces.push(encoder.encode(piece.slice(start, end)));
      start = end;
    }
  }
  return pieces;
}

/** Hands the pieces to the host as one upload; rejects with the road's or the host's reason. */
export function uploadBytes(pieces: readonly Uint8Array[], what: string): Promise<UploadReference> {
  const give = giveRoad();
  if (give === null) return Promise.reject(new Error(`The contents of ${what} cannot be handed to the host: it takes no uploads.`));
  const byteLength = pieces.reduce((sum, piece) => sum + piece.byteLength, 0);
  return new Promise((resolve, reject) => {
    try {
      give(pieces, (token, failure) => {
        if (token === null) reject(new Error(`The contents of ${what} did not reach the host: ${failure ?? "no reason given"}`));
        else resolve({ upload: token, byteLength });
      });
    } catch (error) {
      reject(error);
    }
  });
}

/** A text as the argument that carries it: a long one as an upload where the host takes them. */
export async function textArgument(text: TextPieces, what: string): Promise<string | UploadReference> {
  if (textLength(text) < UPLOAD_FROM || !canUpload()) return typeof text === "string" ? text : text.join("");
  return uploadBytes(await encodeTextPieces(text), what);
}

/**
 * Bytes as the argument that carries them: long ones as an upload where the host takes them,
 * else base64 text (a plain number list is sent as it is).
 */
export async function bytesArgument(data: Uint8Array | number[], what: string): Promise<string | number[] | UploadReference> {
  if (data.length >= UPLOAD_FROM && canUpload()) {
    return uploadBytes([data instanceof Uint8Array ? data : Uint8Array.from(data)], what);
  }
  return data instanceof Uint8Array ? encodeBase64(data) : data;
}
