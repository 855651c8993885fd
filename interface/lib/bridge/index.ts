export * from "./host";
export * from "./commands";
export { MAX_UPLOAD_BYTES, fileTooLargeText, uploadRefusal } from "./uploadBound";
export { basename, errorText } from "../core";
export type * from "./types";
