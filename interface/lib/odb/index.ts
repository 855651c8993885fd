// ODB++ products: the readers of their files and the preview reader (archives: ../archive).

export * from "./odbText";
export * from "./product";
export * from "./rotation";
export * from "./contours";
export * from "./outline";
export * from "./thickness";
export * from "./stackup";
export * from "./drill";
export * from "./components";
export * from "./packages";
export * from "./preview";
export * from "./previewTypes";
export * from "./layerFeatures";
export * from "./previewWorkerProtocol";
export * from "./odbProject";
export * from "./diagnosticsView";
