export * from "./stepExport";
