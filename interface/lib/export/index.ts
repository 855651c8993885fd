export * from "./common";
export * from "./odbArchive";
export * from "./idfPair";
export * from "./ecxml";
export * from "./stepExport";
