// IDF 3.0 readers, line forms, import issues and the IDF diagnostics document.

export * from "./issues";
export * from "./emn";
export * from "./emnLines";
export * from "./emp";
export * from "./sections";
export * from "./diagnostics";
export * from "./importProject";
export * from "./diagnosticsView";
