// The interface's fuzz targets: a name (its seeds are ../fuzz/corpus/<name>), the module
// and export of the reader, and whether it reads text or bytes. A new reader is one line.
export const targets = [
  { name: "idf_board", reader: "fuzz/readers.ts#idfBoard", input: "text" },
  { name: "idf_library", reader: "fuzz/readers.ts#idfLibrary", input: "text" },
  { name: "project_file", reader: "fuzz/readers.ts#projectFile", input: "text" },
  { name: "odb_archive", reader: "fuzz/readers.ts#odbArchive", input: "bytes" },
  { name: "odb_preview", reader: "fuzz/readers.ts#odbPreview", input: "bytes" },
  { name: "odb_product_text", reader: "fuzz/readers.ts#odbProductText", input: "text" },
  { name: "odb_layer_features", reader: "fuzz/readers.ts#odbLayerFeatures", input: "text" },
  { name: "compressed_entry", reader: "fuzz/readers.ts#compressedEntry", input: "bytes" },
  { name: "part_workbook", reader: "fuzz/readers.ts#partWorkbook", input: "text" },
];
