import { describe, expect, it } from "vitest";
import { readCmpRecord, rewriteComponentRecordBytes, type RewriteCounts, type RewriteOptions } from "./cmpRecord";

describe("readCmpRecord", () => {
  it.each([
    ["CMP REFDES=U1 PKG=QFN32", { refDes: "U1" }],
    ['  cmp refdes = "U 2" part=LM317', { refDes: "U" }],
    ["CMP REF=R5 PKG 0603", { refDes: "R5" }],
    ["CMP REFDES=C1 PN=GRM188", { refDes: "C1" }],
    ["CMP 0 27.686 71.628 270 N J3 61300411821 ;0=2,1=8.5000", { refDes: "J3" }],
    ["CMP 3 1 2 0 N TOP PKG7 R9", { refDes: "R9" }],
    ["CMP 3 1 2 0 N b PKG7", { refDes: "PKG7" }],
    ["CMP U7 1 2 3 4 5 SOIC8", { refDes: "U7" }],
    ["CMP REFDES=Q1", { refDes: "Q1" }],
    // Short forms name their records as the import names its instances.
    ["CMP 0 10 5 90 N R1", { refDes: "R1" }],
    ["CMP 1 2 3", { refDes: "CMP_2000_3000" }],
  ])("%s", (line, record) => {
    expect(readCmpRecord(line)).toEqual(record);
  });

  it.each(["CMP 1 2", "CMPX 0 1 2 0 N R1 P", "PKG 0 QFN", "# CMP 0", ""])("%j is not a record", (line) => {
    expect(readCmpRecord(line)).toBeNull();
  });
});

describe("rewriteComponentRecordBytes", () => {
  const counts = (): RewriteCounts => ({ read: 0, written: 0, injected: 0 });
  /** The rewrite of a UTF-8 text, read back as text. */
  const rewriteComponentRecords = (text: string, options: RewriteOptions, tally: RewriteCounts) =>
    new TextDecoder().decode(rewriteComponentRecordBytes(new TextEncoder().encode(text), options, tally));

  it("writes the part's rjb in place of the old thermal attributes and keeps the others", () => {
    const text = "# eda\nCMP REFDES=U1 PKG=QFN\nATT r_ja=12\nATT rjb=5\n  att RJC=3\nATT other=1\n";
    const tally = counts();
    const out = rewriteComponentRecords(text, { keep: null, thermalOf: () => ({ rjb: 8.5, rjc: null }) }, tally);
    expect(out).toBe("# eda\nCMP REFDES=U1 PKG=QFN\nATT rjb=8.5\nATT other=1\n");
    expect(tally).toEqual({ read: 1, written: 1, injected: 1 });
  });

  it.each([
    ["carriage returns and line feeds", "\r\n"],
    ["carriage returns alone", "\r"],
  ])("drops the blocks of records outside the kept set, keeping the final line feed, of a text whose lines end in %s", (_label, end) => {
    const text = ["CMP REFDES=R1", "ATT x=1", "CMP REFDES=R12", "ATT rjb=2", ""].join(end);
    const tally = counts();
    const out = rewriteComponentRecords(text, { keep: new Set(["R1"]), thermalOf: () => ({ rjb: 1, rjc: 2.25 }) }, tally);
    expect(out).toBe("CMP REFDES=R1\nATT rjb=1\nATT rjc=2.25\nATT x=1\n");
    expect(tally).toEqual({ read: 2, written: 1, injected: 1 });
  });

  it("drops every record for an empty kept set, and injects nothing without a part", () => {
    const tally = counts();
    expect(rewriteComponentRecords("A\nCMP REFDES=R1\nB", { keep: new Set(), thermalOf: () => undefined }, tally)).toBe("A");
    expect(rewriteComponentRecords("CMP REFDES=R1\nB", { keep: null, thermalOf: () => undefined }, tally)).toBe("CMP REFDES=R1\nB");
    expect(tally).toEqual({ read: 2, written: 1, injected: 0 });
  });

  it("drops an inactive record written in a short form with its block, as the import read it", () => {
    const text = "CMP 0 10 5 90 N R1\nPRP PART_NO 'A'\nCMP 0 12 5 0 N R2 RES\nPRP PART_NO 'B'\n";
    const tally = counts();
    const out = rewriteComponentRecords(text, { keep: new Set(["R2"]), thermalOf: () => undefined }, tally);
    expect(out).toBe("CMP 0 12 5 0 N R2 RES\nPRP PART_NO 'B'\n");
    expect(tally).toEqual({ read: 2, written: 1, injected: 0 });
  });

  it("keeps the bytes of every copied line: Latin-1 text and broken UTF-8 stay as they were", () => {
    const latin1 = (text: string) => Uint8Array.from(text, (char) => char.charCodeAt(0));
    // 0xB0 is a Latin-1 degree sign (not UTF-8); 0xC3 0xA9 is a UTF-8 "é"; 0xFF is never UTF-8.
    const source = latin1("# caf\xC3\xA9\r\nCMP REFDES=U1 PKG=QFN\r\nPRP TEMP '85\xB0C'\nATT rjb=1\nCMP REFDES=U2 PKG=X\nPRP N '\xFF'\n");
    const tally = counts();
    const out = rewriteComponentRecordBytes(source, { keep: new Set(["U1"]), thermalOf: () => ({ rjb: 2, rjc: 3 }) }, tally);
    expect(out).toEqual(latin1("# caf\xC3\xA9\nCMP REFDES=U1 PKG=QFN\nATT rjb=2\nATT rjc=3\nPRP TEMP '85\xB0C'\n"));
    expect(tally).toEqual({ read: 2, written: 1, injected: 1 });
  });

  it("finds a designator written in Windows-1252 under the name the import gave it", () => {
    const latin1 = (text: string) => Uint8Array.from(text, (char) => char.charCodeAt(0));
    const source = latin1("CMP 0 10 5 0 N L\xB51 10.0_\xB5H\nPRP Value '10\xB5H'\nCMP 0 12 5 0 N R2 RES\n");
    const tally = counts();
    const out = rewriteComponentRecordBytes(source, { keep: new Set(["Lµ1".toUpperCase()]), thermalOf: () => ({ rjb: 2, rjc: null }) }, tally);
    expect(out).toEqual(latin1("CMP 0 10 5 0 N L\xB51 10.0_\xB5H\nATT rjb=2\nPRP Value '10\xB5H'\n"));
    expect(tally).toEqual({ read: 2, written: 1, injected: 1 });
  });
});
