import { describe, expect, it, vi } from "vitest";
import { createEmptyProject } from "../model/types";
import type { ProjectMetadata } from "../model/types";
import { findOdbArchiveForExport, resolveOdbArchiveForExport } from "./odbArchive";
import type { OdbArchiveHost } from "./odbArchive";

function projectWith(metadata: ProjectMetadata) {
  const project = createEmptyProject();
  project.metadata = metadata;
  return project;
}

function host(more: Partial<OdbArchiveHost> = {}): OdbArchiveHost {
  return {
    isDesktopHost: () => true,
    pathExists: vi.fn(async () => true),
    readBinaryFile: vi.fn(async () => new Uint8Array([1, 2, 3])),
    ...more,
  };
}

describe("resolveOdbArchiveForExport", () => {
  it("prefers the archive loaded in this run", async () => {
    const loaded = new File(["x"], "loaded.tgz");
    const h = host();
    expect(await resolveOdbArchiveForExport(projectWith({ odbSourcePath: "/a/b.tgz" }), loaded, h)).toBe(loaded);
    expect(h.pathExists).not.toHaveBeenCalled();
  });

  it.each([
    [{ odbSourceFileName: "odb.tgz", sourceFileName: "s.tgz" }, "/x/p.tgz", "odb.tgz"],
    [{ sourceFileName: "s.tgz" }, "/x/p.tgz", "s.tgz"],
    [{}, "C:\\boards\\p.zip", "p.zip"],
    [{}, "/x/", "odb_source.tgz"],
  ])("reads the stored path and names the file from %j", async (metadata, path, name) => {
    const file = await resolveOdbArchiveForExport(projectWith({ ...metadata, odbSourcePath: ` ${path} ` }), null, host());
    expect(file?.name).toBe(name);
    expect(new Uint8Array(await file!.arrayBuffer())).toEqual(new Uint8Array([1, 2, 3]));
  });

  it.each([
    ["no stored path", { odbSourcePath: "  " }, host(), null],
    ["outside the desktop host", { odbSourcePath: "/a.tgz" }, host({ isDesktopHost: () => false }), "The project's ODB++ archive /a.tgz can be read only by the desktop program."],
    ["a deleted archive", { odbSourcePath: "/a.tgz" }, host({ pathExists: async () => false }), "The project's ODB++ archive cannot be found: /a.tgz"],
    ["a failing read", { odbSourcePath: "/a.tgz" }, host({ readBinaryFile: async () => Promise.reject("Permission denied (os error 13)") }), "The project's ODB++ archive cannot be read: /a.tgz (Permission denied (os error 13))"],
  ])("gives none for %s, and says why when the project names one", async (_label, metadata, h, problem) => {
    expect(await findOdbArchiveForExport(projectWith(metadata), null, h)).toEqual({ archive: null, problem });
    expect(await resolveOdbArchiveForExport(projectWith(metadata), null, h)).toBeNull();
  });
});
