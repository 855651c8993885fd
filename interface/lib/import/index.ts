// What both format readers (IDF and ODB++) share: the issues they report, the diagnostics
// view's rows, the tokenizer of a record line and the number readings.

export * from "./issues";
export * from "./diagnosticsView";
export * from "./tokenize";
export * from "./numbers";
