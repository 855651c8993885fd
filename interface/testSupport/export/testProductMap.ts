// The layer map of a hand-made product of the fixtures, as its tests read it: the project the
// import builds, the map's files, its summary rows by layer name and each layer's mask.
import { writeArchive } from "../../lib/archive/archive";
import type { ArchiveEntry } from "../../lib/archive/archiveEntry";
import type { ProjectPayload } from "../../lib/model/types";
import { buildOdbProject } from "../../lib/odb/odbProject";
import { previewFromEntries } from "../../lib/odb/preview";
import { exportMaterialMapFromCanonicalProject, mapLayersOf, maskFileNames } from "../../lib/export/layerMap";
import { decodePng, zipEntries, type DecodedPng } from "./testPng";

export interface ProductMap {
  project: ProjectPayload;
  files: Record<string, Uint8Array>;
  /** The fields of each layer_map.csv row, by the layer's name. */
  rows: Map<string, string[]>;
  /** The mask of a layer by its name. */
  maskOf: (name: string) => DecodedPng;
  /** The export's warnings (features left out for symbols the product does not define). */
  warnings: readonly string[];
}

/** Imports the product's entries, writes its layer map from them packed as `archiveName` (a .tgz) and reads the map back. */
export async function productLayerMap(entries: readonly ArchiveEntry[], archiveName: string): Promise<ProductMap> {
  const project = buildOdbProject(previewFromEntries(entries, "raw"), archiveName).project;
  const odbFile = new File([writeArchive(entries, archiveName) as BlobPart], archiveName);
  const result = await exportMaterialMapFromCanonicalProject({ project, sourceFileName: odbFile.name, odbFile });
  const files = await zipEntries(result.blob);
  const rows = new Map(
    new TextDecoder()
      .decode(files["layer_map.csv"])
      .split("\n")
      .slice(1)
      .map((row) => row.split(","))
      .map((fields): [string, string[]] => [fields[0], fields]),
  );
  const layers = mapLayersOf(project.board.stackup?.layers);
  const maskOf = (name: string) => decodePng(files[maskFileNames(layers)[layers.findIndex((layer) => layer.name === name)]]);
  return { project, files, rows, maskOf, warnings: result.warnings ?? [] };
}
