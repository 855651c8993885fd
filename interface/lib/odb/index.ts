// ODB++ products: the archive layer, the readers of their files and the preview reader.

export * from "./archiveEntry";
export * from "./archiveLimits";
export * from "./archive";
export * from "./tar";
export * from "./odbText";
export * from "./rotation";
export * from "./contours";
export * from "./outline";
export * from "./thickness";
export * from "./stackup";
export * from "./drill";
export * from "./components";
export * from "./packages";
export * from "./preview";
export * from "./previewWorkerProtocol";
export * from "./odbProject";
export * from "./diagnosticsView";
