export * from "./host";
export * from "./commands";
export { basename, errorText } from "../core";
export type * from "./types";
