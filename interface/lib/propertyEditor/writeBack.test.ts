import { describe, expect, it, vi } from "vitest";
import type { PartRecord, PartRecordInput } from "../bridge/types";
import { partRecordRow } from "../../testSupport/matching/testFixtures";
import { matchProjectToLibrary } from "../matching/matchParts";
import { toLibraryPartRecord } from "../matching/libraryRecord";
import { darRowsOf } from "../export/darWorkbook";
import { exportCleanedEcxmlFromCanonicalProject } from "../export/ecxml";
import { testInstance, testPart, testProject } from "../../testSupport/model/testProjects";
import type { PartDefinition, ProjectPayload } from "../model/types";
import { updateInstances } from "../componentList/instanceEdits";
import { updatePart } from "./partEdits";
import { buildPartRecordInput, powerToStore, writePartToLibrary, type WriteBackDeps } from "./writeBack";

const KEY = "U1::QFN";

function project(part: Partial<PartDefinition> = {}): ProjectPayload {
  const base = testProject();
  return {
    ...base,
    parts: {
      ...base.parts,
      [KEY]: testPart("U1", { description: "MCU", packageType: "QFN", footprint: "QFN-32", vendorCode: "V1", rjbKPerW: 4, ...part }),
    },
    instances: {
      ...base.instances,
      U1: testInstance("U1", KEY),
      U2: testInstance("U2", KEY, { powerDissipationW: Number.NaN }),
      U3: testInstance("U3", KEY, { powerDissipationW: 0.8 }),
      U4: testInstance("U4", KEY, { powerDissipationW: 0.9 }),
    },
  };
}

/** A fake library host: one table of stored rows, the upsert replacing a whole row as the native command does. */
function fakeLibrary(rows: PartRecord[], start: ProjectPayload) {
  const table = new Map(rows.map((row) => [row.partNumber, row]));
  let current: ProjectPayload | null = start;
  const upserts: PartRecordInput[] = [];
  const deps: WriteBackDeps = {
    getProject: () => current,
    setProject: (next) => {
      current = next;
    },
    batchGetParts: vi.fn(async (numbers: string[]) => numbers.flatMap((n) => (table.has(n) ? [table.get(n)!] : []))),
    upsertPart: vi.fn(async (input: PartRecordInput) => {
      upserts.push(input);
      const stored = partRecordRow({ ...input, id: table.get(input.partNumber)?.id ?? table.size + 1 } as Partial<PartRecord>);
      table.set(input.partNumber, stored);
      return stored;
    }),
  };
  return { deps, table, upserts, project: () => current!, edit: (next: ProjectPayload) => (current = next) };
}

describe("powerToStore", () => {
  it.each([
    ["the part's default power", { defaultPowerW: 0.3 }, 0.3],
    ["else the first finite instance power in map order", {}, 0.8],
  ])("%s", (_, part, expected) => {
    const p = project(part);
    expect(powerToStore(p, KEY, p.parts[KEY])).toBe(expected);
  });

  it("is none when no instance of the part has a power", () => {
    const p = project();
    expect(powerToStore(p, "R0603::RES", p.parts["R0603::RES"])).toBeUndefined();
  });
});

describe("buildPartRecordInput", () => {
  it("sends the part's values under the record's names and leaves absent ones out", () => {
    const part = testPart("U1", { heightMm: 1.2, tcLimitC: 90, materialName: "Silicon" });
    expect(buildPartRecordInput(part, undefined, 35)).toEqual({ partNumber: "U1", rja: 35, tcLimit: 90, height: 1.2, materialName: "Silicon" });
  });
});

describe("writePartToLibrary", () => {
  it("keeps the stored Rja of the record: it is read first and sent along", async () => {
    const library = fakeLibrary([partRecordRow({ id: 7, partNumber: "U1", rja: 42, rjb: 9, description: "old" })], project());
    const result = await writePartToLibrary(library.deps, KEY);
    expect(result).toMatchObject({ written: true, partNumber: "U1" });
    expect(library.deps.batchGetParts).toHaveBeenCalledWith(["U1"]);
    expect(library.upserts).toEqual([
      { partNumber: "U1", vendorCode: "V1", description: "MCU", power: 0.8, rja: 42, rjb: 4, packageType: "QFN", footprint: "QFN-32" },
    ]);
    expect(library.table.get("U1")).toMatchObject({ rja: 42, rjb: 4, power: 0.8, description: "MCU" });
  });

  it.each([
    ["a description", { description: "d".repeat(4097) }, "Description is longer than 4096 characters (4097)"],
    ["a thermal model path", { thermalModelPath: "/m/".repeat(1366) }, "Thermal model path is longer than 4096 characters (4098)"],
    ["an Rjb", { rjbKPerW: 1e308 }, "Rjb must be a number from 0 to 10000 K/W"],
    ["a Tj limit", { tjLimitC: -300 }, "Tj limit must be a number from -273.15 to 1000 \u00b0C"],
  ])("refuses %s outside the library's bounds in its words and asks the library nothing", async (_name, part, refusal) => {
    const start = project(part);
    const library = fakeLibrary([], start);
    await expect(writePartToLibrary(library.deps, KEY)).rejects.toThrow(refusal);
    expect(library.deps.batchGetParts).not.toHaveBeenCalled();
    expect(library.deps.upsertPart).not.toHaveBeenCalled();
    expect(library.project()).toBe(start);
  });

  it("sends no Rja for a part the library does not hold yet", async () => {
    const library = fakeLibrary([partRecordRow({ partNumber: "u1", rja: 42 })], project());
    await writePartToLibrary(library.deps, KEY);
    expect(library.upserts[0]).not.toHaveProperty("rja");
  });

  it("takes the stored values into the part and marks it manual, so a later sync leaves it alone", async () => {
    const library = fakeLibrary([], project());
    await writePartToLibrary(library.deps, KEY);
    const part = library.project().parts[KEY];
    expect(part).toMatchObject({ defaultPowerW: 0.8, rjbKPerW: 4, description: "MCU", vendorCode: "V1", packageType: "QFN", footprint: "QFN-32" });
    expect(part.match).toEqual({ status: "manual", confidence: 100, source: "manual", matchedRecordId: "U1" });

    const synced = matchProjectToLibrary(library.project(), [{ partNumber: "U1", description: "from library", power: 5 }]);
    expect(synced.parts[KEY]).toEqual(part);
  });

  it("keeps an edit the user made while the library was answering", async () => {
    const library = fakeLibrary([], project());
    let release: () => void = () => {};
    const upsert = library.deps.upsertPart;
    library.deps.upsertPart = (input) =>
      new Promise((resolve) => {
        release = () => void upsert(input).then(resolve);
      });
    const pending = writePartToLibrary(library.deps, KEY);
    await vi.waitFor(() => expect(library.deps.batchGetParts).toHaveBeenCalled());
    await Promise.resolve();
    library.edit(updatePart(library.project(), KEY, { description: "typed meanwhile" }));
    release();
    await pending;
    expect(library.project().parts[KEY]).toMatchObject({ description: "typed meanwhile", defaultPowerW: 0.8, match: { status: "manual" } });
  });

  it("does nothing without a project, a part key or a part", async () => {
    const library = fakeLibrary([], project());
    expect(await writePartToLibrary(library.deps, null)).toEqual({ written: false });
    expect(await writePartToLibrary(library.deps, "missing")).toEqual({ written: false });
    expect(await writePartToLibrary({ ...library.deps, getProject: () => null }, KEY)).toEqual({ written: false });
    expect(library.deps.upsertPart).not.toHaveBeenCalled();
  });

  it.each([
    ["the stored record cannot be read", "batchGetParts" as const],
    ["the upsert fails", "upsertPart" as const],
  ])("rejects and leaves the project as it was when %s", async (_, failing) => {
    const start = project();
    const library = fakeLibrary([], start);
    library.deps[failing] = vi.fn(async () => {
      throw "database is locked";
    });
    await expect(writePartToLibrary(library.deps, KEY)).rejects.toBe("database is locked");
    expect(library.project()).toBe(start);
    if (failing === "batchGetParts") expect(library.deps.upsertPart).not.toHaveBeenCalled();
  });
});

describe("a power entered on the Part tab and written back", () => {
  const RES = "R0603::RES";
  const powers = (p: ProjectPayload) => Object.values(p.instances).map((instance) => instance.powerDissipationW);

  it("reaches the part's instances whose power was not typed, at the write-back and at every sync, and so every export", async () => {
    // R3's power is typed on the Instance tab; R1 and R2 have none, as after an import the library did not know.
    const typed = updateInstances(testProject(), ["R3"], { powerDissipationW: 0.5 });
    const library = fakeLibrary([], updatePart(typed, RES, { defaultPowerW: 0.3 }));
    await writePartToLibrary(library.deps, RES);
    expect(library.table.get("R0603")?.power).toBe(0.3);
    expect(powers(library.project())).toEqual([0.3, 0.3, 0.5]);

    // Library > Refresh From Library, and the sync of every later change.
    const synced = matchProjectToLibrary(library.project(), [toLibraryPartRecord(library.table.get("R0603")!)]);
    expect(powers(synced)).toEqual([0.3, 0.3, 0.5]);
    expect(darRowsOf(synced).map((row) => row.Power)).toEqual([0.3, 0.3, 0.5]);
    const ecxml = await (await exportCleanedEcxmlFromCanonicalProject({ project: synced })).blob.text();
    const ecxmlPowers = [...ecxml.matchAll(/<powerDissipation>([^<]*)</g)].map((m) => Number(m[1]));
    expect(ecxmlPowers).toEqual([0.3, 0.3, 0.5]);
  });

  // Parts are keyed by part number and package; the library by part number alone.
  it("reaches every part of its part number at once, in any package, as the sync after it does, and nothing else", async () => {
    const base = testProject();
    const start: ProjectPayload = {
      ...base,
      parts: { ...base.parts, "R0603::RES_ALT": testPart("R0603", { packageType: "RES_ALT" }), "C1::CAP": testPart("C1") },
      instances: {
        ...base.instances,
        R4: testInstance("R4", "R0603::RES_ALT", { active: false }),
        R5: testInstance("R5", "R0603::RES_ALT", { powerDissipationW: 0.05 }),
        C1: testInstance("C1", "C1::CAP", { active: false }),
      },
    };
    const library = fakeLibrary([], updatePart(start, RES, { defaultPowerW: 0.3 }));
    await writePartToLibrary(library.deps, RES);
    const written = library.project();
    expect(powers(written)).toEqual([0.3, 0.3, 0.3, 0.3, 0.05, undefined]);
    expect(Object.values(written.instances).map((instance) => instance.active)).toEqual([true, true, true, true, true, false]);
    expect(written.parts["R0603::RES_ALT"]).toMatchObject({ defaultPowerW: 0.3, match: { status: "matched", source: "partNumber", matchedRecordId: "R0603" } });
    expect(written.parts[RES].match?.status).toBe("manual");
    expect(written.parts["C1::CAP"]).toBe(start.parts["C1::CAP"]);

    const synced = matchProjectToLibrary(written, [toLibraryPartRecord(library.table.get("R0603")!)]);
    expect(synced.instances).toStrictEqual(written.instances);
    for (const key of [RES, "R0603::RES_ALT"]) expect(synced.parts[key]).toStrictEqual(written.parts[key]);
  });

  it("follows a second write-back with another power, and leaves a typed power alone", async () => {
    const library = fakeLibrary([], updatePart(testProject(), RES, { defaultPowerW: 0.3 }));
    await writePartToLibrary(library.deps, RES);
    library.edit(updateInstances(library.project(), ["R2"], { powerDissipationW: 0.7 }));
    library.edit(updatePart(library.project(), RES, { defaultPowerW: 0.4 }));
    await writePartToLibrary(library.deps, RES);
    expect(powers(library.project())).toEqual([0.4, 0.7, 0.4]);
  });
});
