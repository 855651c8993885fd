// Pure geometry and drawing of the 2D board view.
export * from "./viewState";
export * from "./footprint";
export * from "./containment";
export * from "./scene";
export * from "./picking";
export * from "./heat";
export * from "./lruCache";
export * from "./pixelLayer";
export * from "./tracePath";
export * from "./spriteStore";
export * from "./draw";
export * from "./saveFolder";
export * from "./selectionEdits";
