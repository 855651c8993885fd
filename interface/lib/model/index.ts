export * from "./types";
export * from "./geometry";
export * from "./boardPlan";
export * from "./normalize";
export * from "./placement";
export * from "./canvas";
export * from "./store";
export * from "./projectFile";
