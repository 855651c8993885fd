#!/usr/bin/env node
// A small mutation fuzzer for the interface's readers of outside input. Each target's
// reader is bundled once, then run in a worker on mutations of its seed files for the
// given time. A fault ends the run with exit code 1 and leaves the input beside the
// bundles: an exception out of the reader, a number in what it returned that is not
// finite, or a call that does not come back within the time bound: no input of at most
// 1 MiB should hold a reader that long, and one that does has found a reader whose time
// grows faster than its input (a pattern that searches again from every place, a search per
// record), or one that hangs.
//
//   node fuzz/fuzz.mjs --all [--seconds 30] [--input-seconds 5]
//   node fuzz/fuzz.mjs --name idf_board [--seconds 30]
//   node fuzz/fuzz.mjs --reader lib/archive/archive.ts#readArchive --input bytes --seeds DIR [--seconds 30]
import { mkdirSync, readdirSync, readFileSync, statSync, writeFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { Worker } from "node:worker_threads";
import { rolldown } from "rolldown";
import { targets } from "./targets.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const interfaceRoot = resolve(here, "..");
const repositoryRoot = resolve(interfaceRoot, "..");
const outFolder = join(repositoryRoot, "build-fuzz", "interface");
const INPUT_BYTES = 1 << 20;

function parseArguments(argv) {
  const options = { seconds: 30, inputSeconds: 5, all: false, input: "text" };
  for (let index = 0; index < argv.length; index += 1) {
    const key = argv[index];
    const value = () => argv[++index];
    if (key === "--all") options.all = true;
    else if (key === "--seconds") options.seconds = Number(value());
    else if (key === "--input-seconds") options.inputSeconds = Number(value());
    else if (key === "--name") options.name = value();
    else if (key === "--reader") options.reader = value();
    else if (key === "--seeds") options.seeds = value();
    else if (key === "--input") options.input = value();
    else throw new Error("unknown argument " + key);
  }
  if (!(options.seconds > 0)) throw new Error("--seconds wants a positive number");
  if (!(options.inputSeconds > 0)) throw new Error("--input-seconds wants a positive number");
  return options;
}

function chosenTargets(options) {
  if (options.all) return targets;
  if (options.reader) {
    const name = options.name ?? options.reader.replace(/[^A-Za-z0-9]+/g, "_");
    return [{ name, reader: options.reader, input: options.input, seeds: options.seeds }];
  }
  const target = targets.find((entry) => entry.name === options.name);
  if (!target) throw new Error("no target " + options.name + "; known: " + targets.map((entry) => entry.name).join(", "));
  return [target];
}

function readSeeds(folder) {
  const seeds = [];
  for (const name of readdirSync(folder)) {
    const path = join(folder, name);
    if (statSync(path).isFile()) seeds.push(readFileSync(path));
  }
  if (seeds.length === 0) throw new Error("no seed files in " + folder);
  return seeds;
}

async function bundleReader(target) {
  const [modulePath, exportName] = target.reader.split("#");
  if (!exportName) throw new Error(`reader ${target.reader} wants the form path#export`);
  const file = join(outFolder, target.name + ".mjs");
  const bundle = await rolldown({ input: resolve(interfaceRoot, modulePath), platform: "node", logLevel: "silent" });
  await bundle.write({ file, format: "esm", codeSplitting: false });
  await bundle.close();
  return { file, exportName };
}

function runTarget(target, seconds, inputSeconds) {
  return new Promise((resolvePromise) => {
    const seedFolder = target.seeds ? resolve(target.seeds) : join(repositoryRoot, "fuzz", "corpus", target.name);
    const seeds = readSeeds(seedFolder);
    bundleReader(target).then(({ file, exportName }) => {
      const shared = new SharedArrayBuffer(8 + INPUT_BYTES);
      const worker = new Worker(new URL("./fuzzWorker.mjs", import.meta.url), {
        workerData: { file, exportName, seeds, seconds, input: target.input, shared },
      });
      const progress = new Int32Array(shared, 0, 2);
      let lastCount = -1;
      let lastChange = Date.now();
      const watch = setInterval(() => {
        const count = Atomics.load(progress, 0);
        if (count !== lastCount) {
          lastCount = count;
          lastChange = Date.now();
          return;
        }
        if (Date.now() - lastChange < inputSeconds * 1000) return;
        clearInterval(watch);
        const length = Atomics.load(progress, 1);
        const input = Buffer.from(new Uint8Array(shared, 8, length));
        worker.terminate();
        resolvePromise(report(target, { kind: "slow input", detail: `one input held the reader for more than ${inputSeconds} s`, input }));
      }, 250);
      worker.on("message", (message) => {
        clearInterval(watch);
        if (message.kind === "done") {
          console.log(`fuzz ${target.name}: ${message.runs} runs in ${seconds} s, no fault`);
          resolvePromise(true);
        } else {
          resolvePromise(report(target, { ...message, input: Buffer.from(message.input) }));
        }
      });
      worker.on("error", (error) => {
        clearInterval(watch);
        resolvePromise(report(target, { kind: "worker failure", detail: String(error?.stack ?? error), input: Buffer.alloc(0) }));
      });
    }, (error) => {
      console.error(`fuzz ${target.name}: cannot bundle ${target.reader}: ${error?.message ?? error}`);
      resolvePromise(false);
    });
  });
}

function report(target, fault) {
  const file = join(outFolder, `${target.name}-${fault.kind.replace(/\W+/g, "-")}.input`);
  writeFileSync(file, fault.input);
  console.error(`fuzz ${target.name}: ${fault.kind}: ${fault.detail}\n  input (${fault.input.length} bytes): ${file}`);
  return false;
}

const options = parseArguments(process.argv.slice(2));
mkdirSync(outFolder, { recursive: true });
let allPassed = true;
for (const target of chosenTargets(options)) {
  if (!(await runTarget(target, options.seconds, options.inputSeconds))) allPassed = false;
}
process.exit(allPassed ? 0 : 1);
