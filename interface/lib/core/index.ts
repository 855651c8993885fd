// Leaf helpers that every part of the interface may use, the pure modules included.
export * from "./basename";
export * from "./fileNames";
export * from "./errorText";
export * from "./numberText";
export * from "./fieldRange";
export * from "./bytes";
export * from "./crc32";
export * from "./unitWords";
export * from "./textEncoding";
export * from "./textLines";
