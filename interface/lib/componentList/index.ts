// The component list: items, rows, selection rules and the instance update behind it.
export * from "./items";
export * from "./rows";
export * from "./selection";
export * from "./instanceEdits";
