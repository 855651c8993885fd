import { execFileSync, spawnSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, renameSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { Zip, ZipPassThrough, gunzipSync, gzipSync, unzipSync, zipSync, zlibSync } from "fflate";
import { afterAll, describe, expect, it } from "vitest";
import { fixturePath } from "../../fixtures.mjs";
import { archiveKindOf, readArchive, readArchiveContents, writeArchive } from "./archive";
import { encodeText, entryText, type ArchiveEntry } from "./archiveEntry";
import { writeTar } from "./tar";
import { withTarChecksum } from "../../testSupport/archive/testTar";
import { setZipEntryField, zipEntryField, zipEntryPlace } from "../../testSupport/archive/testZip";
import { crc32 } from "../core/crc32";
import { concatBytes as concat } from "../core/bytes";

const scratch = mkdtempSync(join(tmpdir(), "ov-archive-"));
afterAll(() => rmSync(scratch, { recursive: true, force: true }));

const fileOf = (bytes: Uint8Array, name: string) => new File([bytes as BlobPart], name);

/** A pax header block naming the entry after it, and that entry (`text`), as tar writes a name of any length; no end blocks. */
function paxEntry(path: string, text = "x"): Uint8Array {
  // A record's length counts its bytes, itself included.
  const body = (length: number) => `${length} path=${path}\n`;
  const bytes = (length: number) => encodeText(body(length)).length;
  let length = bytes(0);
  while (bytes(length) !== length) length = bytes(length);
  const pax = writeTar([{ path: "PaxHeaders/x", data: encodeText(body(length)) }]);
  pax[156] = 0x78; // "x"
  withTarChecksum(pax);
  const file = writeTar([{ path: "placeholder", data: encodeText(text) }]);
  return new Uint8Array([...pax.subarray(0, pax.length - 1024), ...file.subarray(0, file.length - 1024)]);
}

/** A zip of the texts under their names as given, a name given twice written twice (zipSync writes each name once). */
function zipOfTexts(written: ReadonlyArray<readonly [string, string]>): Uint8Array {
  const chunks: Uint8Array[] = [];
  const zip = new Zip((error, chunk) => {
    if (error) throw error;
    chunks.push(chunk);
  });
  for (const [path, text] of written) {
    const file = new ZipPassThrough(path);
    zip.add(file);
    file.push(encodeText(text), true);
  }
  zip.end();
  return concat(chunks);
}

const ENTRIES: ArchiveEntry[] = [
  { path: "job/matrix/matrix", data: encodeText("STEP {\n}\n"), mode: 0o644, mtime: 1_700_000_000 },
  { path: "job/misc/info", data: encodeText("UNITS=MM\n"), mode: 0o600, mtime: 1_700_000_100 },
  { path: "job/steps/pcb/eda/data", data: new Uint8Array(1500).fill(65), mode: 0o755, mtime: 1_600_000_000 },
  { path: "job/" + "deep/".repeat(30) + "file", data: encodeText("long path"), mode: 0o644, mtime: 1_700_000_000 },
];

describe("archiveKindOf", () => {
  it.each([
    ["BOARD.ZIP", "zip"],
    ["board.TAR.GZ", "tgz"],
    ["board.tgz", "tgz"],
    ["board.tar", null],
    ["board.rar", null],
  ])("%s is %s", (name, kind) => {
    expect(archiveKindOf(name)).toBe(kind);
  });
});

describe("readArchive", () => {
  it("fails on names of other formats", async () => {
    await expect(readArchive(fileOf(new Uint8Array(4), "board.tar"))).rejects.toThrow("Unsupported archive format: board.tar");
  });

  it("reads a zip: folders skipped, backslashes and a leading ./ cleaned, stages reported", async () => {
    const zip = zipSync({ "./job/misc/info": encodeText("A"), "job\\steps\\pcb\\profile": encodeText("B"), "job/empty/": new Uint8Array(0) });
    const stages: string[] = [];
    const entries = await readArchive(fileOf(zip, "x.ZIP"), { onStage: (stage) => stages.push(stage) });
    expect(entries.map((e) => [e.path, entryText(e), e.mode, e.mtime])).toEqual([
      ["job/misc/info", "A", undefined, undefined],
      ["job/steps/pcb/profile", "B", undefined, undefined],
    ]);
    expect(stages).toEqual(["read-bytes", "bytes-loaded", "zip-start", "zip-done"]);
  });

  it("reads a gzip tar: prefix joined, folders skipped, links kept apart, two zero blocks end the scan", async () => {
    const tar = writeTar([
      { path: "job/steps/pcb/" + "x".repeat(95) + "/eda/data", data: encodeText("eda"), mode: 0o644, mtime: 5 },
      { path: "./job/misc/info", data: encodeText("info"), mode: 0o644, mtime: 5 },
    ]);
    const folder = writeTar([{ path: "job/", data: new Uint8Array(0) }]).subarray(0, 512);
    folder[156] = 0x35; // "5"
    withTarChecksum(folder);
    const link = writeTar([{ path: "job/link", data: new Uint8Array(0) }]).subarray(0, 512);
    link[156] = 0x32; // "2"
    link.set(encodeText("misc/info"), 157);
    withTarChecksum(link);
    const withFolder = new Uint8Array([...folder, ...link, ...tar, ...writeTar([{ path: "after/end", data: encodeText("z") }])]);
    const { entries, links } = await readArchiveContents(fileOf(gzipSync(withFolder), "job.tar.gz"));
    expect(entries.map((e) => e.path)).toEqual(["job/steps/pcb/" + "x".repeat(95) + "/eda/data", "job/misc/info"]);
    expect(links).toEqual([{ path: "job/link", target: "misc/info" }]);
  });

  describe("the container told by its bytes, not its name", () => {
    const REAL_TGZ = () => new Uint8Array(readFileSync(fixturePath("odb/altium_stage.tgz")));
    const REAL_ZIP = () => new Uint8Array(readFileSync(fixturePath("odb/altium_stage.zip")));
    const pathsOf = (entries: ArchiveEntry[]) => entries.map((e) => e.path).sort();

    it.each([
      ["a plain tar named .tgz as the tar it is", () => gunzipSync(REAL_TGZ()), "altium_stage.tgz"],
      ["a zlib stream named .tar.gz", () => zlibSync(gunzipSync(REAL_TGZ())), "altium_stage.tar.gz"],
      ["a zip named .tgz as the zip it is", () => REAL_ZIP(), "altium_stage.tgz"],
      ["a gzip tar named .zip as the gzip tar it is", () => REAL_TGZ(), "altium_stage.zip"],
      ["a gzip tar padded with zeros, which gzip ignores", () => new Uint8Array([...REAL_TGZ(), ...new Uint8Array(312)]), "altium_stage.tgz"],
    ])("reads %s", async (_what, bytes, name) => {
      expect(pathsOf(await readArchive(fileOf(bytes(), name)))).toEqual(pathsOf(await readArchive(fileOf(REAL_TGZ(), "altium_stage.tgz"))));
    });

    it.each([
      ["bytes after its gzip data", () => new Uint8Array([...REAL_TGZ(), ...encodeText("x".repeat(312))]), "The archive is damaged: it holds 312 bytes after its gzip data."],
      ["three bytes after its gzip data", () => new Uint8Array([...REAL_TGZ(), 1, 2, 3]), "The archive is damaged: it holds 3 bytes after its gzip data."],
      ["a gzip tar cut short", () => REAL_TGZ().subarray(0, 600_000), "The archive is cut short: its gzip data stops after 600,000 bytes, inside a compressed block."],
      ["a second member cut short", () => {
        const tgz = REAL_TGZ();
        return new Uint8Array([...tgz, ...tgz.subarray(0, 1000)]);
      }, "The archive is cut short: its gzip data stops after 691,080 bytes, inside a compressed block."],
    ])("says what a gzip stream with %s is", async (_what, bytes, message) => {
      const file = bytes();
      const path = join(scratch, "damaged.tgz");
      writeFileSync(path, file);
      // gzip finds the same fault (it only warns of the trailing bytes).
      expect(() => execFileSync("gzip", ["-t", path], { stdio: "pipe" })).toThrow();
      await expect(readArchive(fileOf(file, "altium_stage.tgz"))).rejects.toThrow(message);
    });

    it("still refuses a file named for none of the kinds, whatever it holds", async () => {
      await expect(readArchive(fileOf(REAL_TGZ(), "altium_stage.tar"))).rejects.toThrow("Unsupported archive format: altium_stage.tar");
    });
  });

  describe("gzip streams whose trailer is not the whole story", () => {
    const first = writeTar([{ path: "job/a", data: new Uint8Array(70_000).map((_, i) => (i * 7) % 251) }]);
    const second = writeTar([{ path: "job/b", data: encodeText("second member") }]);
    /** The gzip of `tar` with its trailer's size field (the last four bytes) set to `size`. */
    const withSize = (tar: Uint8Array, size: number) => sizeNamed(gzipSync(tar), size);
    const sizeNamed = (gz: Uint8Array, size: number) => {
      new DataView(gz.buffer).setUint32(gz.length - 4, size, true);
      return gz;
    };
    // Two members, the first tar's end blocks cut off so the second's entry follows in the stream.
    const twoMembers = () => new Uint8Array([...gzipSync(first.subarray(0, first.length - 1024)), ...gzipSync(second)]);

    it("reads every byte of a stream of two members", async () => {
      const entries = await readArchive(fileOf(twoMembers(), "job.tgz"));
      expect(entries.map((e) => e.path)).toEqual(["job/a", "job/b"]);
      expect(entries[0].data).toEqual(first.subarray(512, 512 + 70_000));
    });

    /** The stream with the byte at `at` (from its end when negative) changed. */
    const flipped = (gz: Uint8Array, at: number) => {
      gz[at < 0 ? gz.length + at : at] ^= 0x01;
      return gz;
    };
    const firstMemberLength = gzipSync(first.subarray(0, first.length - 1024)).length;
    it.each([
      ["a trailer that names too many bytes", () => withSize(first, first.length + 512), "length"],
      ["a second member's trailer that names too few bytes", () => sizeNamed(twoMembers(), 20), "length"],
      ["a trailer whose CRC-32 is not the data's", () => flipped(gzipSync(first), -8), "CRC"],
      ["a first member's trailer whose CRC-32 is not its data's", () => flipped(twoMembers(), firstMemberLength - 8), "CRC"],
      ["a first member's trailer that names too many bytes", () => flipped(twoMembers(), firstMemberLength - 4), "length"],
    ])("refuses %s, as gzip does", async (_name, make, check) => {
      await expect(readArchive(fileOf(make(), "job.tgz"))).rejects.toThrow(`The archive's gzip data is damaged (${check}).`);
    });

    it("refuses a bomb whose trailer names a small size, as it refuses any bomb", async () => {
      const bomb = withSize(writeTar([{ path: "bomb.bin", data: new Uint8Array(8 * 1024 * 1024) }]), 1000);
      await expect(readArchive(fileOf(bomb, "bomb.tgz"), { limits: { maxTotalBytes: 1024 * 1024 } })).rejects.toThrow(/Archive is too large/);
    });

    it("refuses a stream of one member as soon as it inflates past what its trailer names, well within the cap", async () => {
      await expect(readArchive(fileOf(withSize(first, 1000), "job.tgz"))).rejects.toThrow(
        "Archive is too large or damaged: its gzip stream declares 1,000 bytes and holds more.",
      );
    });
  });

  describe("zip entries, each checked against its CRC-32 and sizes as unzip -t checks it", () => {
    const REAL = () => new Uint8Array(readFileSync(fixturePath("odb/altium_stage.zip")));
    // 39,974 bytes deflated to 6,629; 67,739 bytes deflated to 11,908.
    const COMPONENTS = "altium_stage/steps/pcb/layers/comp_+_top/components";
    const EDA = "altium_stage/steps/pcb/eda/data";
    /** The zip with one bit of entry `name`'s data changed, at `share` of its length. */
    const flipped = (zip: Uint8Array, name: string, share: number) => {
      const place = zipEntryPlace(zip, name);
      zip[place.dataStart + Math.floor(place.compressedSize * share)] ^= 0x04;
      return zip;
    };
    /** The real product as our own writer stores it, every entry uncompressed. */
    const stored = async () => writeArchive(await readArchive(fileOf(REAL(), "altium_stage.zip")), "altium_stage.zip");
    /** The real product zipped again, its components' deflate stream ending at `held` bytes while its headers declare the whole file. */
    const endingEarly = (held: number) => {
      const files = unzipSync(REAL());
      const whole = files[COMPONENTS];
      const zip = zipSync({ ...files, [COMPONENTS]: whole.subarray(0, held) });
      setZipEntryField(zip, COMPONENTS, "size", whole.length);
      return setZipEntryField(zip, COMPONENTS, "crc", crc32(whole));
    };

    it.each([
      ["one bit flipped in a deflated entry", async () => flipped(REAL(), COMPONENTS, 0.3), `${COMPONENTS} is damaged (CRC)`],
      ["a deflated entry whose data no longer decodes", async () => flipped(REAL(), COMPONENTS, 0.5), `${COMPONENTS} is damaged (its compressed data does not decode)`],
      ["both CRC fields of an entry changed", async () => setZipEntryField(REAL(), EDA, "crc", zipEntryField(REAL(), EDA, "crc") ^ 1), `${EDA} is damaged (CRC)`],
      ["a deflate stream that ends at 20,000 of its 39,974 bytes", async () => endingEarly(20_000), `${COMPONENTS} holds 20,000 of 39,974 bytes`],
      ["one byte changed in a stored entry", async () => flipped(await stored(), EDA, 0.5), `${EDA} is damaged (CRC)`],
      ["a stored entry that declares a byte more than it holds", async () => {
        const zip = await stored();
        return setZipEntryField(zip, EDA, "size", zipEntryField(zip, EDA, "size") + 1);
      }, `${EDA} holds 67,739 of 67,740 bytes`],
      ["a local header that declares another CRC-32 than the directory", async () => setZipEntryField(REAL(), EDA, "crc", 0x12345678, "local"),
        `${EDA} is damaged (its local header disagrees with the directory)`],
    ])("refuses a real product's zip with %s, naming the entry", async (_what, make, fault) => {
      const zip = await make();
      const path = join(scratch, "damaged.zip");
      writeFileSync(path, zip);
      expect(() => execFileSync("unzip", ["-tq", path], { stdio: "pipe" }), "unzip -t finds it too").toThrow();
      await expect(readArchive(fileOf(zip, "altium_stage.zip"))).rejects.toThrow(`The archive's zip entry ${fault}.`);
    });

    it("reads entries whose sizes and CRC-32 follow their data, as streaming writers put them", async () => {
      const path = join(scratch, "streamed.zip");
      // Python's zipfile writing to a pipe puts each entry's CRC-32 and sizes after its data.
      const script = "import sys, zipfile\nwith zipfile.ZipFile(sys.stdout.buffer, 'w', zipfile.ZIP_DEFLATED) as z:\n  z.writestr('job/misc/info', 'UNITS=MM\\n' * 100)\n  z.writestr('job/matrix/matrix', 'STEP {\\n}\\n')\n";
      writeFileSync(path, execFileSync("python3", ["-c", script]));
      const zip = new Uint8Array(readFileSync(path));
      expect(new DataView(zip.buffer).getUint16(6, true) & 0x08).toBe(0x08);
      const entries = await readArchive(fileOf(zip, "streamed.zip"));
      expect(entries.map((e) => [e.path, entryText(e).length])).toEqual([
        ["job/misc/info", 900],
        ["job/matrix/matrix", 9],
      ]);
    });
  });

  it("fails on a gzip stream too short for its header, as on any broken one", async () => {
    const whole = gzipSync(writeTar([{ path: "a/b", data: encodeText("1") }]));
    for (const length of [0, 1, 2, 9, 10]) {
      await expect(readArchive(fileOf(whole.subarray(0, length), "a.tgz")), `${length} bytes`).rejects.toThrow(/invalid gzip data/);
    }
    await expect(readArchive(fileOf(whole.subarray(0, 11), "a.tgz"))).rejects.toThrow();
  });

  it("normalises both containers the same way: paths cleaned, folders dropped, a repeated path kept once", async () => {
    // As written by various packers: "./" and doubled slashes, backslashes, a folder stored
    // as a plain entry, and one file written twice (the later copy is the one unpacking leaves).
    const written: Array<[string, string]> = [
      ["./job//misc/info", "UNITS=MM"],
      ["job\\steps\\pcb\\profile", "OB 0 0 I"],
      ["job/steps/", ""],
      ["/job/steps/pcb/eda/data", "old"],
      ["job/./steps/pcb/eda/data", "new"],
    ];
    const tgz = gzipSync(writeTar(written.map(([path, text]) => ({ path, data: encodeText(text) }))));
    const zipBytes = zipOfTexts(written);
    const expected = [
      ["job/misc/info", "UNITS=MM"],
      ["job/steps/pcb/profile", "OB 0 0 I"],
      ["job/steps/pcb/eda/data", "new"],
    ];
    const asRead = (entries: ArchiveEntry[]) => entries.map((e) => [e.path, entryText(e)]);
    expect(asRead(await readArchive(fileOf(tgz, "job.tgz")))).toEqual(expected);
    expect(asRead(await readArchive(fileOf(zipBytes, "job.zip")))).toEqual(expected);
  });

  describe("files stored compressed (.Z)", () => {
    const compressedFixture = (name: string) => new Uint8Array(readFileSync(fixturePath(`compress/${name}`)));
    const SHORT = compressedFixture("short.txt.Z");
    const SHORT_TEXT = readFileSync(fixturePath("compress/short.txt"), "utf8");
    const containers: Array<[string, (entries: ArchiveEntry[]) => File]> = [
      ["zip", (entries) => fileOf(writeArchive(entries, "job.zip"), "job.zip")],
      ["tgz", (entries) => fileOf(writeArchive(entries, "job.tgz"), "job.tgz")],
    ];

    it.each(containers)("a %s's compressed files are read decoded under their plain names, the plain one kept where both are", async (kind, make) => {
      const entries = await readArchive(
        make([
          { path: "job/steps/pcb/layers/top/features.Z", data: SHORT, mode: 0o600, mtime: 1_700_000_000 },
          { path: "job/misc/info", data: encodeText("UNITS=INCH\n") },
          // Both ways round: the plain file stays, at its own place.
          { path: "job/matrix/matrix.Z", data: SHORT },
          { path: "job/matrix/matrix", data: encodeText("plain matrix") },
          { path: "job/steps/pcb/profile", data: encodeText("plain profile") },
          { path: "job/steps/pcb/profile.Z", data: SHORT },
          // Named so, but not in the format: a file of that name.
          { path: "job/misc/notes.Z", data: encodeText("not compressed") },
        ]),
      );
      expect(entries.map((e) => [e.path, entryText(e)])).toEqual([
        ["job/steps/pcb/layers/top/features", SHORT_TEXT],
        ["job/misc/info", "UNITS=INCH\n"],
        ["job/matrix/matrix", "plain matrix"],
        ["job/steps/pcb/profile", "plain profile"],
        ["job/misc/notes.Z", "not compressed"],
      ]);
      if (kind === "tgz") expect([entries[0].mode, entries[0].mtime]).toEqual([0o600, 1_700_000_000]);
    });

    it.each(containers)("a damaged compressed file in a %s fails the read with its name and the reason", async (_kind, make) => {
      const cut = compressedFixture("widths_and_clears.txt.Z").subarray(0, 1001);
      await expect(readArchive(make([{ path: "job/steps/pcb/eda/data.Z", data: cut }]))).rejects.toThrow(
        "Invalid compressed (.Z) file job/steps/pcb/eda/data.Z: it ends inside a code of 11 bits (the data is cut short).",
      );
    });

    it.each(containers)("a compressed file in a %s that expands past the cap is refused with the cap's message", async (_kind, make) => {
      const bomb = make([{ path: "bomb.Z", data: compressedFixture("zeros_4M.Z") }]);
      await expect(readArchive(bomb, { limits: { maxTotalBytes: 1024 * 1024 } })).rejects.toThrow("Archive is too large: it expands to more than 1,048,576 bytes.");
    });

    // A zip, whose entries alone count against the cap (a tar's blocks count too).
    it.each([
      [1279, false],
      [1280, true],
    ])("the plain files and the decoded ones count against the cap together: 1,000 + 280 bytes within %s: %s", async (maxTotalBytes, reads) => {
      const zip = containers[0][1]([
        { path: "a", data: new Uint8Array(1000) },
        { path: "b.Z", data: SHORT },
      ]);
      const reading = readArchive(zip, { limits: { maxTotalBytes } });
      if (reads) await expect(reading).resolves.toHaveLength(2);
      else await expect(reading).rejects.toThrow(`Archive is too large: it expands to more than ${maxTotalBytes.toLocaleString()} bytes.`);
    });
  });

  describe("entry names that leave the archive's folder", () => {
    /** The zip and the gzip tar of one entry named `name` beside a plain one. */
    const bothKinds = (name: string) => {
      const entries = [
        { path: "job/misc/info", data: encodeText("UNITS=MM") },
        { path: name, data: encodeText("x") },
      ];
      // The tar's own header takes any name; a pax path carries the one too long for it.
      const tar = new Uint8Array([...paxEntry(name), ...writeTar(entries.slice(0, 1))]);
      const zip = zipSync({ "job/misc/info": entries[0].data, [name]: entries[1].data });
      return [fileOf(zip, "job.zip"), fileOf(gzipSync(tar), "job.tgz")];
    };

    it.each([
      ["climbs out through steps", "steps/../../../../tmp/x.txt"],
      ["climbs out with backslashes", "matrix/..\\..\\..\\x.txt"],
      ["climbs out after a leading slash", "/../etc/x"],
      ["names a drive", "C:/Windows/x.txt"],
      ["names a drive with a backslash", "C:\\x.txt"],
      ["names a drive after a climb inside", "job/../D:x"],
    ])("refuses an archive whose entry %s, naming it", async (_what, name) => {
      for (const file of bothKinds(name)) {
        await expect(readArchive(file), file.name).rejects.toThrow(`its entry "${name}" would be unpacked outside the archive's folder`);
      }
    });

    it("reads a name whose \"..\" stays inside the archive as the path it comes to", async () => {
      for (const file of bothKinds("job/steps/pcb/../../misc/stackup")) {
        expect((await readArchive(file)).map((e) => e.path).sort()).toEqual(["job/misc/info", "job/misc/stackup"]);
      }
    });
  });

  it("honours GNU long names and pax paths", async () => {
    const longName = "job/" + "n".repeat(180) + "/features";
    const gnu = writeTar([{ path: "././@LongLink", data: encodeText(longName + "\0") }, { path: "short", data: encodeText("g") }]);
    gnu[156] = 0x4c; // "L"
    withTarChecksum(gnu);
    const pax = paxEntry("job/ünïcode/" + "p".repeat(120), "p");
    const joined = new Uint8Array([...gnu.subarray(0, gnu.length - 1024), ...pax, ...new Uint8Array(1024)]);
    const entries = await readArchive(fileOf(gzipSync(joined), "j.tgz"));
    expect(entries.map((e) => [e.path, entryText(e)])).toEqual([
      [longName, "g"],
      ["job/ünïcode/" + "p".repeat(120), "p"],
    ]);
  });

  describe("tars cut short or damaged", () => {
    // Headers at 0, 1,024 and 2,048; eda/data's 84,213 bytes from 2,560 to 86,773, padded to
    // 87,040; the two zero blocks end the tar at 88,064.
    const product = () =>
      writeTar([
        { path: "job/matrix/matrix", data: encodeText("STEP {\n}\n") },
        { path: "job/misc/info", data: encodeText("UNITS=MM\n") },
        { path: "job/steps/pcb/eda/data", data: new Uint8Array(84_213).fill(0x41) },
      ]);
    const tgz = (tar: Uint8Array) => fileOf(gzipSync(tar), "job.tgz");
    const EXPECTED_PATHS = ["job/matrix/matrix", "job/misc/info", "job/steps/pcb/eda/data"];

    it.each([
      ["cut at 90 % of its bytes", () => product().subarray(0, 79_257), "The archive is cut short: job/steps/pcb/eda/data holds 76,697 of 84,213 bytes."],
      ["cut inside a header", () => product().subarray(0, 1024 + 200), "The archive is cut short: its tar header at byte 1,024 holds 200 of 512 bytes."],
      ["cut inside a long name's data", () => {
        const gnu = writeTar([{ path: "././@LongLink", data: encodeText("job/" + "n".repeat(900) + "\0") }]);
        gnu[156] = 0x4c; // "L"
        return withTarChecksum(gnu).subarray(0, 512 + 600);
      }, "The archive is cut short: ././@LongLink holds 600 of 905 bytes."],
      ["whose header fails its checksum", () => {
        const tar = product();
        tar[1024 + 5] ^= 0x20; // job/Misc/info: the name changed, the checksum not
        return tar;
      }, "The archive's tar header at byte 1,024 is damaged (checksum)."],
      ["whose header has no size", () => {
        const tar = product();
        tar.fill(0x20, 2048 + 124, 2048 + 136);
        return withTarChecksum(tar, 2048);
      }, "The archive's tar header at byte 2,048 is damaged (size)."],
    ])("refuses a tar %s, naming what is damaged", async (_what, make, message) => {
      await expect(readArchive(tgz(make()))).rejects.toThrow(message);
    });

    it.each([
      ["without its zero blocks", 87_040],
      ["whose last entry's padding is cut", 86_773],
      ["with one zero block of two", 87_552],
    ])("reads a tar whose entries are all whole %s", async (_what, length) => {
      const entries = await readArchive(tgz(product().subarray(0, length)));
      expect(entries.map((e) => [e.path, e.data.length])).toEqual(EXPECTED_PATHS.map((path, i) => [path, [9, 9, 84_213][i]]));
    });

    it("reads a header whose checksum is the signed sum some old writers record", async () => {
      const tar = writeTar([{ path: "job/misc/ïnfo", data: encodeText("x") }]);
      const header = tar.subarray(0, 512);
      header.fill(0x20, 148, 156);
      const signed = header.reduce((sum, byte) => sum + (byte > 127 ? byte - 256 : byte), 0);
      header.set(encodeText(signed.toString(8).padStart(6, "0") + "\0"), 148);
      expect((await readArchive(tgz(tar))).map((e) => e.path)).toEqual(["job/misc/ïnfo"]);
    });
  });

  describe("tars read whole, as their writers wrote them", () => {
    /** The offset of the header of entry `path` in `tar`, walking the headers by their sizes. */
    const headerOf = (tar: Uint8Array, path: string) => {
      for (let at = 0; at + 512 <= tar.length; ) {
        const field = (from: number, width: number) => new TextDecoder().decode(tar.subarray(at + from, at + from + width)).replace(/\0.*$/s, "");
        if (field(0, 100) === path) return at;
        at += 512 + Math.ceil(Number.parseInt(field(124, 12), 8) / 512) * 512;
      }
      throw new Error(`no header of ${path}`);
    };

    it("refuses a real product's tar in which one header is all zeros, naming its byte, where GNU tar stops at a lone zero block", async () => {
      const tar = gunzipSync(new Uint8Array(readFileSync(fixturePath("odb/altium_stage.tgz"))));
      const at = headerOf(tar, "altium_stage/steps/pcb/layers/comp_+_top/components");
      tar.fill(0, at, at + 512);
      const path = join(scratch, "lone.tar");
      writeFileSync(path, tar);
      const listing = spawnSync("tar", ["-tf", path], { encoding: "utf8" });
      expect(listing.stderr).toContain(`A lone zero block at ${at / 512 + 1}`);
      expect(listing.stdout.split("\n").length).toBeLessThan(45);
      await expect(readArchive(fileOf(gzipSync(tar), "altium_stage.tgz"))).rejects.toThrow(
        `The archive's tar header at byte ${at.toLocaleString()} is damaged (a lone zero block, with entries after it).`,
      );
    });

    it("reads the old GNU header, which has no prefix, as GNU tar --listed-incremental writes it", async () => {
      const folder = join(scratch, "incremental");
      mkdirSync(folder);
      execFileSync("tar", ["-xzf", fixturePath("odb/hz_rp2040_atto.tgz"), "-C", folder]);
      const tgz = execFileSync("tar", ["--format=gnu", `--listed-incremental=${join(folder, "snapshot")}`, "-czf", "-", "hz_rp2040_atto"], { cwd: folder });
      const incremental = gunzipSync(new Uint8Array(tgz));
      // Its headers' magic is GNU's "ustar  " and NUL, and where a prefix would be they keep times.
      expect(new TextDecoder().decode(incremental.subarray(257, 265))).toBe("ustar  \0");
      expect(incremental.subarray(345, 356).every((byte) => byte >= 0x30 && byte <= 0x37)).toBe(true);
      const paths = (entries: ArchiveEntry[]) => entries.map((e) => e.path).sort();
      expect(paths(await readArchive(fileOf(new Uint8Array(tgz), "incremental.tgz")))).toEqual(
        paths(await readArchive(fileOf(new Uint8Array(readFileSync(fixturePath("odb/hz_rp2040_atto.tgz"))), "hz_rp2040_atto.tgz"))),
      );
    });

    it.each([
      ["GNU tar --format=pax", (cwd: string) => execFileSync("tar", ["--format=pax", "-czf", "-", "主板_rp2040"], { cwd })],
      ["Python's tarfile, whose format is pax", (cwd: string) =>
        execFileSync("python3", ["-c", "import sys, tarfile\nwith tarfile.open(fileobj=sys.stdout.buffer, mode='w|gz') as t:\n  t.add('主板_rp2040')\n"], { cwd })],
    ])("reads the pax paths %s writes for a product in a folder whose name is not ASCII", async (_writer, pack) => {
      const folder = mkdtempSync(join(scratch, "pax-"));
      execFileSync("tar", ["-xzf", fixturePath("odb/hz_rp2040_atto.tgz"), "-C", folder]);
      renameSync(join(folder, "hz_rp2040_atto"), join(folder, "主板_rp2040"));
      const renamed = await readArchive(fileOf(new Uint8Array(pack(folder)), "主板_rp2040.tgz"));
      const ascii = await readArchive(fileOf(new Uint8Array(readFileSync(fixturePath("odb/hz_rp2040_atto.tgz"))), "hz_rp2040_atto.tgz"));
      const asRead = (entries: ArchiveEntry[], top: string) => entries.map((e) => [e.path.replace(top, "TOP"), e.data.length]).sort();
      expect(asRead(renamed, "主板_rp2040/")).toEqual(asRead(ascii, "hz_rp2040_atto/"));
      expect(renamed.every((e) => e.path.startsWith("主板_rp2040/"))).toBe(true);
    });

    it.each([
      ["a zip", () => fileOf(zipOfTexts([["job/misc/info", "UNITS=MM"], ["job/steps/pcb/eda/data", "old"], ["job/steps/pcb/eda/data", "new"]]), "job.zip")],
      ["a tar", () => fileOf(gzipSync(writeTar([
        { path: "job/misc/info", data: encodeText("UNITS=MM") },
        { path: "job/steps/pcb/eda/data", data: encodeText("old") },
        { path: "./job/steps/pcb/eda/data", data: encodeText("new") },
      ])), "job.tgz")],
    ])("says which paths %s writes more than once, the last copy read", async (_kind, make) => {
      const { entries, repeated } = await readArchiveContents(make());
      expect(entries.map((e) => [e.path, entryText(e)])).toEqual([["job/misc/info", "UNITS=MM"], ["job/steps/pcb/eda/data", "new"]]);
      expect(repeated).toEqual([{ path: "job/steps/pcb/eda/data", count: 2 }]);
    });

    it("keeps a zip's symbolic links apart from its files, with the path each points to", async () => {
      const link = { os: 3, attrs: (0o120777 << 16) >>> 0 };
      const zip = zipSync({ "job/misc/info": encodeText("UNITS=MM"), "job/steps/pcb/layers/comp_+_top/components": [encodeText("../comp_+_bot/components"), link] });
      const path = join(scratch, "links.zip");
      writeFileSync(path, zip);
      expect(execFileSync("zipinfo", [path]).toString()).toMatch(/^lrwx.*comp_\+_top\/components$/m);
      const { entries, links } = await readArchiveContents(fileOf(zip, "links.zip"));
      expect(entries.map((e) => e.path)).toEqual(["job/misc/info"]);
      expect(links).toEqual([{ path: "job/steps/pcb/layers/comp_+_top/components", target: "../comp_+_bot/components" }]);
    });
  });

  it("reports TAR progress at the first block and again 8 MiB on", async () => {
    const tar = writeTar([{ path: "big", data: new Uint8Array(9 * 1024 * 1024) }]);
    const progress: string[] = [];
    await readArchive(fileOf(gzipSync(tar), "b.tgz"), { onStage: (stage, message) => stage === "tar-progress" && progress.push(message) });
    expect(progress).toEqual([
      `Scanning TAR archive at ${(0).toLocaleString()} bytes...`,
      `Scanning TAR archive at ${(9 * 1024 * 1024 + 512).toLocaleString()} bytes...`,
    ]);
  }, 30_000);

  describe("limits", () => {
    const bomb = new Uint8Array(8 * 1024 * 1024);
    const limits = { maxTotalBytes: 1024 * 1024 };

    // A gzip stream whose last four bytes (the size it declares) say `size`.
    const gzipDeclaring = (bytes: Uint8Array, size: number) => {
      const stream = gzipSync(bytes);
      new DataView(stream.buffer, stream.byteOffset, stream.byteLength).setUint32(stream.length - 4, size, true);
      return stream;
    };
    const bombTar = () => writeTar([{ path: "bomb.bin", data: bomb }]);

    it.each([
      ["a zip by its declared sizes", () => fileOf(zipSync({ "bomb.bin": bomb }), "bomb.zip"), /Archive is too large: it expands to more than 1,048,576 bytes/],
      ["a gzip tar by its declared size, before inflating", () => fileOf(gzipSync(bombTar()), "bomb.tgz"),
        new RegExp(`its gzip stream declares ${(bomb.length + 3 * 512).toLocaleString()} bytes, more than the 1,048,576`)],
      ["a gzip tar that declares less than it holds, while inflating", () => fileOf(gzipDeclaring(bombTar(), 100), "bomb.tgz"),
        /Archive is too large: it expands to more than 1,048,576 bytes/],
    ])("refuse %s", async (_name, make, message) => {
      const file = make();
      expect(file.size).toBeLessThan(64 * 1024);
      await expect(readArchive(file, { limits })).rejects.toThrow(message);
    });

    it("reads a gzip tar whose declared size is within the cap", async () => {
      const tar = writeTar([{ path: "a/b", data: new Uint8Array(1000) }]);
      const entries = await readArchive(fileOf(gzipSync(tar), "ok.tgz"), { limits: { maxTotalBytes: tar.length } });
      expect(entries.map((e) => e.data.length)).toEqual([1000]);
    });

    it("refuses a zip whose entry inflates beyond the size it declares", async () => {
      const zip = setZipEntryField(zipSync({ "lie.bin": new Uint8Array(100_000) }), "lie.bin", "size", 1000);
      await expect(readArchive(fileOf(zip, "lie.zip"))).rejects.toThrow("The archive's zip entry lie.bin holds more than the 1,000 bytes it declares.");
    });

    it.each([
      ["zip", (files: Record<string, Uint8Array>) => fileOf(zipSync(files), "many.zip")],
      ["tgz", (files: Record<string, Uint8Array>) => fileOf(gzipSync(writeTar(Object.entries(files).map(([path, data]) => ({ path, data })))), "many.tgz")],
    ])("refuse a %s with too many entries", async (_kind, make) => {
      const files = Object.fromEntries(Array.from({ length: 11 }, (_, i) => [`f${i}`, encodeText("x")]));
      await expect(readArchive(make(files), { limits: { maxEntries: 10 } })).rejects.toThrow("Archive has too many entries: more than 10.");
    });
  });
});

describe("writeArchive", () => {
  it("round-trips a gzip tar: paths, data, modes and times, long paths through the prefix", async () => {
    const bytes = writeArchive(ENTRIES, "out.tar.gz");
    const back = await readArchive(fileOf(bytes, "out.tar.gz"));
    expect(back.map((e) => [e.path, [...e.data], e.mode, e.mtime])).toEqual(ENTRIES.map((e) => [e.path, [...e.data], e.mode, e.mtime]));
    const listing = execFileSync("tar", ["-tvzf", "-"], { input: bytes }).toString();
    expect(listing).toContain("-rwxr-xr-x 0/0            1500 2020-09-13 12:26 job/steps/pcb/eda/data");
    expect(listing.trim().split("\n").map((line) => line.split(/\s+/).pop())).toEqual(ENTRIES.map((e) => e.path));
  });

  it("writes a zip of stored entries with folder entries that unzip reads", async () => {
    const bytes = writeArchive(ENTRIES, "out.ZIP");
    const back = await readArchive(fileOf(bytes, "out.zip"));
    expect(back.map((e) => [e.path, [...e.data]])).toEqual(ENTRIES.map((e) => [e.path, [...e.data]]));
    const path = join(scratch, "out.zip");
    writeFileSync(path, bytes);
    const names = execFileSync("unzip", ["-Z1", path]).toString().trim().split("\n");
    expect(names.slice(0, 4)).toEqual(["job/", "job/matrix/", "job/matrix/matrix", "job/misc/"]);
    expect(execFileSync("unzip", ["-p", path, "job/misc/info"]).toString()).toBe("UNITS=MM\n");
    expect(execFileSync("unzip", ["-v", path]).toString()).toMatch(/1500\s+Stored\s+1500/);
  });

  it("writes an empty list as a gzip stream of exactly 1024 zero bytes, header time 0", () => {
    const bytes = writeArchive([], "empty.tgz");
    expect([...bytes.subarray(4, 8)]).toEqual([0, 0, 0, 0]);
    expect(bytes[3] & 0x08).toBe(0); // no stored file name
    expect([...gunzipSync(bytes)]).toEqual(new Array(1024).fill(0));
  });

  it("writes a fixed ustar header: fields, octal numbers and checksum", () => {
    const tar = writeTar([{ path: "a.txt", data: encodeText("hi"), mode: 0o644, mtime: 0o1234 }]);
    const text = (from: number, to: number) => new TextDecoder().decode(tar.subarray(from, to));
    expect(text(0, 6)).toBe("a.txt\0");
    expect(text(100, 108)).toBe("0000644\0");
    expect(text(108, 124)).toBe("0000000\u00000000000\0");
    expect(text(124, 136)).toBe("00000000002\0");
    expect(text(136, 148)).toBe("00000001234\0");
    expect(text(156, 157)).toBe("0");
    expect(text(257, 265)).toBe("ustar\u000000");
    const stored = text(148, 156);
    expect(stored).toMatch(/^[0-7]{6}\0 $/);
    const copy = tar.slice(0, 512);
    copy.fill(0x20, 148, 156);
    expect(Number.parseInt(stored.slice(0, 6), 8)).toBe(copy.reduce((sum, byte) => sum + byte, 0));
    expect(tar.length).toBe(512 + 512 + 1024);
  });

  it.each(["job/../../x", "job/..\\..\\x", "/etc/x", "C:/x", "job//x", "job/./x", "job\\x", ""])(
    "writes no archive holding the entry name %j, which is no plain path inside it",
    (path) => {
      const entries = [{ path: "job/misc/info", data: encodeText("A") }, { path, data: encodeText("B") }];
      for (const name of ["out.zip", "out.tgz"]) {
        expect(() => writeArchive(entries, name), name).toThrow(`The archive is not written: the entry name "${path}" is not a plain path inside the archive.`);
      }
    },
  );

  it.each([
    ["a newline", "job/steps/pcb/eda/da\nta", "job/steps/pcb/eda/da\\u000Ata", "000A"],
    ["an ESC", "job/misc/\u001b[31minfo", "job/misc/\\u001B[31minfo", "001B"],
    ["a DEL", "job/misc/info\u007f", "job/misc/info\\u007F", "007F"],
  ])("writes no archive holding an entry name with %s, naming it with the character's code", (_what, path, shown, code) => {
    const entries = [{ path: "job/misc/stackup", data: encodeText("A") }, { path, data: encodeText("B") }];
    for (const name of ["out.zip", "out.tgz"]) {
      expect(() => writeArchive(entries, name), name).toThrow(`The archive is not written: the entry name "${shown}" holds the control character U+${code}, which no file name should hold.`);
    }
  });

  it("writes no archive holding entry names that differ only by letter case, naming them", () => {
    const entries = ["job/misc/info", "job/steps/pcb/eda/data", "job/steps/PCB/eda/data", "job/steps/pcb/eda/DATA"].map((path) => ({ path, data: encodeText(path) }));
    for (const name of ["out.zip", "out.tgz"]) {
      expect(() => writeArchive(entries, name), name).toThrow(
        'The archive is not written: the entry names "job/steps/pcb/eda/data", "job/steps/PCB/eda/data", "job/steps/pcb/eda/DATA" differ only by letter case, so unpacked on Windows or macOS one would overwrite the other.',
      );
    }
    expect(() => writeArchive([entries[0], { path: "job/Misc/other", data: encodeText("x") }], "out.tgz")).not.toThrow();
  });

  it("fails with a clear message when a path fits neither the name nor the prefix", () => {
    expect(() => writeArchive([{ path: "x".repeat(120), data: new Uint8Array(0) }], "a.tgz")).toThrow(/Path is too long for a tar entry \(120 bytes\)/);
    expect(() => writeArchive([{ path: "p".repeat(200) + "/name", data: new Uint8Array(0) }], "a.tgz")).toThrow(/Path is too long/);
  });
});
