// The pages the desktop probe serves through the real ostravane:// scheme. The start page
// drives every check through the real bridge and reports by its document title:
// "STEP:<name>" asks the probe to act, "DONE" ends the run and leaves the report in
// window.__probeReport.
#pragma once

// The fragment of the start address carries the run's parameters as URI-encoded JSON, and no
// fragment gives {}. "store" is written to localStorage after the previous value is read, so a
// second run can see what the first one left. "dialogs" names a folder and turns on the file,
// transfer and dialog checks. "large" names a big file and turns on the timed reads and the 50 MB
// upload. "rounds" sets how often each read is repeated, once when absent.
inline constexpr const char* kProbeIndexPage = R"HTML(<!doctype html>
<html><head><meta charset="utf-8"><title>probe</title></head>
<body><h1>Desktop probe</h1>
<iframe id="own" src="/child.html"></iframe>
<script>
"use strict";
const results = {};
let stepResolve = null;
window.addEventListener("message", (event) => { if (event.data && event.data.probe) results[event.data.probe] = event.data.value; });
function ask(step) { return new Promise((resolve) => { stepResolve = resolve; document.title = "STEP:" + step; }); }
window.__probeContinue = (value) => { const resolve = stepResolve; stepResolve = null; if (resolve) resolve(value); };
async function settle(promise) {
  try { return { ok: true, value: await promise }; } catch (error) { return { ok: false, value: error }; }
}
function waitFor(test, ms) {
  return new Promise((resolve) => { const start = Date.now(); (function poll() {
    if (test() || Date.now() - start > ms) resolve(); else setTimeout(poll, 20); })(); });
}
async function run() {
  const host = window.__OSTRAVANE_INTERNALS__;
  results.globals = [typeof window.__OSTRAVANE__, typeof window.__OSTRAVANE_IPC__, typeof host, host && host.windowLabel];
  const params = JSON.parse(decodeURIComponent(location.hash.slice(1) || "{}"));
  results.exists = await settle(host.invoke("fs_path_exists", { path: "/" }));
  results.unknown = await settle(host.invoke("no_such_command"));
  results.badArgs = await settle(host.invoke("fs_read_text_file", {}));
  results.maximize = await settle(host.invoke("plugin:window|maximize", { label: "main" }));
  results.isMaximized = await settle(host.invoke("plugin:window|is_maximized", { label: "main" }));
  results.caseDiffers = await settle(host.invoke("plugin:window|Minimize", { label: "main" }));
  results.notAvailable = await settle(host.invoke("plugin:app|version"));
  const channel = window.webkit.messageHandlers.ostravane;
  results.noKey = await settle(channel.postMessage({ cmd: "fs_path_exists", args: { path: "/" } }));
  results.wrongKey = await settle(channel.postMessage({ key: "0".repeat(64), cmd: "fs_path_exists", args: { path: "/" } }));
  results.storageBefore = localStorage.getItem("probe.value");
  if (params.store) localStorage.setItem("probe.value", params.store);

  const sizes = [];
  const unlisten = await host.listen("window-resized", (size) => sizes.push(size));
  await ask("resize");
  await waitFor(() => sizes.length > 0, 5000);
  results.resized = sizes[sizes.length - 1] || null;
  await unlisten();

  if (params.dialogs) {
    const binaryPath = params.dialogs + "/bytes.bin";
    results.binaryRead = await settle(host.invoke("fs_write_binary_file", { path: binaryPath, data: [0, 255, 10, 13] })
      .then(() => host.invoke("fs_read_binary_file", { path: binaryPath }))
      .then(async (answer) => {
        const first = await fetch(answer.url, { cache: "no-store" });
        const bytes = Array.from(new Uint8Array(await first.arrayBuffer()));
        const again = await fetch(answer.url, { cache: "no-store" });
        return { byteLength: answer.byteLength, bytes, status: first.status, type: first.headers.get("content-type"), again: again.status,
                 own: answer.url.startsWith("ostravane://localhost/.transfer/") };
      }));
    results.guessedTransfer = (await fetch("/.transfer/" + "0".repeat(64), { cache: "no-store" })).status;
    // The web process extension's road: the same bytes, once, without the scheme.
    const takeTransfer = (token) => new Promise((resolve) => window.__OSTRAVANE_TAKE_TRANSFER__(token,
      (buffer, failure) => resolve(buffer ? { buffer } : { failure })));
    const tokenOf = (url) => url.slice(url.lastIndexOf("/") + 1);
    results.quickRoad = typeof window.__OSTRAVANE_TAKE_TRANSFER__;
    if (results.quickRoad === "function") {
      const answer = await host.invoke("fs_read_binary_file", { path: binaryPath });
      const first = await takeTransfer(tokenOf(answer.url));
      const again = await takeTransfer(tokenOf(answer.url));
      const fetched = (await fetch(answer.url, { cache: "no-store" })).status;
      const guessed = await takeTransfer("0".repeat(64));
      results.quickRead = { bytes: first.buffer ? Array.from(new Uint8Array(first.buffer)) : first.failure,
                            again: again.failure ?? "arrived twice", fetched, guessed: guessed.failure ?? "arrived" };
    }
    results.missingRead = await settle(host.invoke("fs_read_binary_file", { path: params.dialogs + "/missing.bin" }));
    // The other way: the page's bytes handed to the host as an upload that a command names.
    results.giveRoad = typeof window.__OSTRAVANE_GIVE_TRANSFER__;
    if (results.giveRoad === "function") {
      const give = (pieces) => new Promise((resolve) => window.__OSTRAVANE_GIVE_TRANSFER__(pieces,
        (token, failure) => resolve(token ? { token } : { failure })));
      const refusal = (settled) => settled.ok ? "written" : settled.value;
      const backing = Uint8Array.of(9, 9, 0, 255, 10, 9);
      const bytes = await give([backing.subarray(2, 5), Uint8Array.of(13).buffer, new Uint8Array(0)]);
      const reference = { upload: bytes.token, byteLength: 4 };
      const written = await settle(host.invoke("fs_write_binary_file", { path: params.dialogs + "/uploaded.bin", data: reference }));
      const again = await settle(host.invoke("fs_write_binary_file", { path: params.dialogs + "/again.bin", data: reference }));
      const text = await give([new TextEncoder().encode("\u677f \u2713")]);
      const textWritten = await settle(host.invoke("fs_write_text_file",
        { path: params.dialogs + "/uploaded.txt", content: { upload: text.token, byteLength: 7 } }));
      const guessed = await settle(host.invoke("fs_write_binary_file",
        { path: params.dialogs + "/guessed.bin", data: { upload: "0".repeat(64), byteLength: 1 } }));
      const notBytes = await give(["text"]);
      const oversized = await settle(host.invoke("fs_path_exists", { path: "/", pad: "x".repeat(17 << 20) }));
      results.uploads = { written: refusal(written), again: refusal(again), text: refusal(textWritten), guessed: refusal(guessed),
                          notBytes: notBytes.failure ?? "taken", oversized: refusal(oversized) };
      if (params.large) {
        // 50 MB handed over and written, while the host watches how long its loop is held.
        const large = new Uint8Array(50 << 20);
        for (let i = 0; i < large.length; i += 4096) large[i] = i & 255;
        await ask("watch");
        const start = performance.now();
        const handed = await give([large]);
        const t1 = performance.now();
        const wrote = await settle(host.invoke("fs_write_binary_file",
          { path: params.dialogs + "/large-upload.bin", data: { upload: handed.token, byteLength: large.length } }));
        const longestHostGap = await ask("watched");
        results.largeUpload = { handOver: Math.round(t1 - start), write: Math.round(performance.now() - t1), written: refusal(wrote),
                                longestHostGap };
      }
    }
    if (params.large) {
      // The road of readBinaryFile: the command's answer, then the raw bytes by fetch.
      results.largeReads = [];
      for (const road of results.quickRoad === "function" ? ["quick", "fetch"] : ["fetch"]) {
        for (let round = 0; round < (params.rounds ?? 1); round++) {
          const start = performance.now();
          const answer = await host.invoke("fs_read_binary_file", { path: params.large });
          const t1 = performance.now();
          let bytes;
          if (road === "quick") {
            bytes = new Uint8Array((await takeTransfer(tokenOf(answer.url))).buffer ?? new ArrayBuffer(0));
          } else {
            const response = await fetch(answer.url, { cache: "no-store" });
            bytes = new Uint8Array(await response.arrayBuffer());
          }
          const ms = Math.round(performance.now() - start);
          results.largeReads.push({ road, ms, byteLength: bytes.length, last: bytes[bytes.length - 1], command: Math.round(t1 - start) });
        }
      }
      // The same read from a host that answers base64 text, for comparison.
      await ask("base64");
      const start = performance.now();
      const text = await host.invoke("fs_read_binary_file", { path: params.large });
      const t1 = performance.now();
      const bytes = typeof Uint8Array.fromBase64 === "function" ? Uint8Array.fromBase64(text)
        : Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
      results.base64Read = { ms: Math.round(performance.now() - start), command: Math.round(t1 - start), byteLength: bytes.length };
      await ask("transfers");
    }
    results.pngSave = await settle(host.invoke("fs_pick_png_save_path", { defaultFileName: "shot", initialDir: "  " + params.dialogs + "  " }));
    results.emnCancel = await settle(host.invoke("fs_pick_emn_file"));
    results.overwriteDeclined = await settle(host.invoke("fs_pick_png_save_path", { defaultFileName: "exists", initialDir: params.dialogs }));
    results.exactDeclined = await settle(host.invoke("fs_pick_png_save_path", { defaultFileName: "exists", initialDir: params.dialogs }));
    // The same question for a file in a folder whose name is not UTF-8 (the probe's dialog step goes there).
    results.foreignFolderDeclined = await settle(host.invoke("fs_pick_png_save_path", { defaultFileName: "exists", initialDir: params.dialogs }));
  }

  const destinations = [];
  const unlistenDownloads = await host.listen("download-destination", (destination) => destinations.push(destination));
  const ends = [];
  const unlistenEnds = await host.listen("download-end", (end) => ends.push(end));
  const blob = new Blob(['{"probe":true}'], { type: "application/json" });
  const link = document.createElement("a");
  link.href = URL.createObjectURL(blob);
  link.download = "probe.json";
  document.body.appendChild(link);
  link.click();
  await ask("download");
  await waitFor(() => destinations.length > 0, 5000);
  results.downloadDestinations = destinations.slice();
  await waitFor(() => ends.length > 0, 5000);
  results.downloadEnds = ends.slice();
  const shortLink = document.createElement("a");
  shortLink.href = URL.createObjectURL(new Blob(['{"short":true}'], { type: "application/json" }));
  shortLink.download = "short.json";
  document.body.appendChild(shortLink);
  shortLink.click();
  await waitFor(() => ends.length > 1, 5000);
  results.shortDownloadEnds = ends.slice(1);
  await unlistenDownloads();
  await unlistenEnds();

  await waitFor(() => "foreign" in results && "child" in results, 5000);
  results.stillHere = location.href;
  window.__probeReport = JSON.stringify(results);
  document.title = "DONE";
}
run().catch((error) => {
  window.__probeReport = JSON.stringify({ crashed: String(error && error.stack || error) });
  document.title = "DONE";
});
</script>
<iframe id="foreign" src="data:text/html,%3Cscript%3E
(async () => { let value; try { const reply = await window.webkit.messageHandlers.ostravane.postMessage({ key: 'guess', cmd: 'fs_path_exists', args: { path: '/' } }); value = { ok: true, value: reply }; }
catch (error) { value = { ok: false, value: String(error) }; } parent.postMessage({ probe: 'foreign', value }, '*'); })();
%3C/script%3E"></iframe>
</body></html>
)HTML";

// A frame of the host's own origin inside its page: the bridge is injected into the top
// frame only.
inline constexpr const char* kProbeChildPage = R"HTML(<!doctype html>
<html><body><script>
parent.postMessage({ probe: "child", value: [typeof window.__OSTRAVANE_INTERNALS__, typeof window.__OSTRAVANE_IPC__, typeof window.__OSTRAVANE__] }, "*");
</script></body></html>
)HTML";
