import { afterEach, describe, expect, it, vi } from "vitest";
import { encodeTextPieces, textArgument, uploadBytes, UPLOAD_FROM } from "./uploads";

afterEach(() => vi.unstubAllGlobals());

const noPause = () => Promise.resolve();
const joined = (pieces: Uint8Array[]) => new TextDecoder().decode(new Uint8Array(pieces.flatMap((piece) => Array.from(piece))));

describe("encodeTextPieces", () => {
  it.each([
    ["ASCII across several slices", "abcdefghij", 3, [3, 3, 3, 1]],
    ["two- and three-byte characters", "é€é€é", 2, [5, 5, 2]],
    // "a😀b": the pair's first half would end the first slice; the cut moves before it.
    ["a surrogate pair at a cut", "a\u{1F600}b", 2, [1, 4, 1]],
    ["an empty text", "", 4, []],
    ["a pair at a cut of a slice of one", "\u{1F600}a", 1, [4, 1]],
    // A text in pieces is the text they join into, a pair split between two pieces included.
    ["pieces, one of them empty", ["ab", "", "cdef"], 3, [2, 3, 1]],
    ["a pair split between two pieces", ["a\ud83d", "\ude00b"], 4, [1, 5]],
    ["a lone first half at the very end", ["a", "\ud83d"], 4, [1, 3]],
  ])("encodes %s one slice per turn, never splitting a character", async (_what, text, slice, sizes) => {
    const pause = vi.fn(noPause);
    const pieces = await encodeTextPieces(text, pause, slice);
    expect(pieces.map((piece) => piece.byteLength)).toEqual(sizes);
    expect(joined(pieces)).toBe(typeof text === "string" ? text : text.join("").replace(/\ud83d$/, "\ufffd"));
    expect(pause).toHaveBeenCalledTimes(Math.max(sizes.length - 1, 0));
  });
});

describe("uploadBytes", () => {
  it("hands every piece over in order and answers the host's token with the whole length", async () => {
    const give = vi.fn((_pieces: readonly (ArrayBuffer | ArrayBufferView)[], done: (token: string | null, failure: string | null) => void) =>
      done("ab".repeat(32), null),
    );
    vi.stubGlobal("window", { __OSTRAVANE_GIVE_TRANSFER__: give });
    const pieces = [Uint8Array.of(1, 2), Uint8Array.of(), Uint8Array.of(3)];
    await expect(uploadBytes(pieces, "/p/board.ovproj")).resolves.toEqual({ upload: "ab".repeat(32), byteLength: 3 });
    expect(give.mock.calls[0][0]).toEqual(pieces);
  });

  it.each([
    ["the host's refusal", (done: (t: string | null, f: string | null) => void) => done(null, "The upload is 1025 MB; the host takes at most 1024 MB at once."), "did not reach the host: The upload is 1025 MB"],
    ["no reason at all", (done: (t: string | null, f: string | null) => void) => done(null, null), "did not reach the host: no reason given"],
  ])("rejects with %s, naming what was sent", async (_what, answer, message) => {
    vi.stubGlobal("window", { __OSTRAVANE_GIVE_TRANSFER__: (_pieces: unknown, done: (t: string | null, f: string | null) => void) => answer(done) });
    await expect(uploadBytes([Uint8Array.of(1)], "/p/board.ovproj")).rejects.toThrow(`The contents of /p/board.ovproj ${message}`);
  });

  it("rejects at once where the host takes no uploads", async () => {
    vi.stubGlobal("window", {});
    await expect(uploadBytes([Uint8Array.of(1)], "x")).rejects.toThrow("it takes no uploads");
  });
});

describe("textArgument", () => {
  it("keeps a short text, or any text where the host takes no uploads, in the message", async () => {
    const give = vi.fn();
    vi.stubGlobal("window", { __OSTRAVANE_GIVE_TRANSFER__: give });
    await expect(textArgument("x".repeat(UPLOAD_FROM - 1), "x")).resolves.toBe("x".repeat(UPLOAD_FROM - 1));
    expect(give).not.toHaveBeenCalled();
    vi.stubGlobal("window", {});
    await expect(textArgument("x".repeat(UPLOAD_FROM), "x")).resolves.toBe("x".repeat(UPLOAD_FROM));
  });
});
