export * from "./matchKey";
export * from "./libraryRecord";
export * from "./libraryIndex";
export * from "./matchParts";
export * from "./partThermal";
export * from "./matchSummary";
export * from "./librarySync";
export * from "./syncChanges";
