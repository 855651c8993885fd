export * from "./common";
export * from "./odbArchive";
