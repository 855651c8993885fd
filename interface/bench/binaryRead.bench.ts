// A 50 MB archive read through fs_read_binary_file answered as base64 text (where the host
// offers no transfers), page half: the reply envelope parsed from JSON text (as the web view
// does with the reply) and the bytes decoded by the wrapper, against the former reply of one
// JSON number per byte. The native half is BM_ReadBinaryFileReply50MB of
// bench/file_read_bench.cpp. The program itself answers with a one-time transfer that the
// page fetches from its own scheme; that road is timed in the real window by the desktop
// probe (ctest -R desktop_bridge -V prints it).
// Run with `npm run bench:binary-read`.

import { bench, describe } from "vitest";
import { decodeBase64 } from "../lib/bridge/base64";

const SIZE = 50 * 1024 * 1024;
const bytes = Uint8Array.from({ length: SIZE }, (_, index) => (index * 2654435761) >>> 24);
const base64Reply = JSON.stringify({ ok: true, value: Buffer.from(bytes).toString("base64") });
// The former reply is only built for a tenth of the size: at full size it takes tens of seconds.
const listReply = JSON.stringify({ ok: true, value: Array.from(bytes.subarray(0, SIZE / 10)) });

describe("fs_read_binary_file reply of 50 MB, page half", () => {
  bench("base64 text (today)", () => {
    const reply = JSON.parse(base64Reply) as { value: string };
    decodeBase64(reply.value);
  }, { iterations: 5 });

  bench("JSON list of numbers (former), 5 MB only", () => {
    const reply = JSON.parse(listReply) as { value: number[] };
    Uint8Array.from(reply.value);
  }, { iterations: 3 });
});
