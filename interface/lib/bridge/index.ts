export * from "./host";
export * from "./commands";
export { yieldToPage } from "./recordLines";
export { basename, errorText } from "../core";
export type * from "./types";
