export * from "./host";
export * from "./commands";
export * from "./basename";
export type * from "./types";
