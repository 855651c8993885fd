// Archive files: ZIP and gzip-compressed tar read into one normalised list of entries (files
// stored in the `compress` format decoded), and entries written back into an archive of the
// kind a name asks for.

export * from "./archiveEntry";
export * from "./archiveLimits";
export * from "./archive";
export * from "./tar";
export * from "./lzw";
