// What both format readers (IDF and ODB++) share: the issues they report, the diagnostics
// view's rows, the tokenizer of a record line, the number readings and the line of a file
// read as Windows-1252.

export * from "./issues";
export * from "./diagnosticsView";
export * from "./tokenize";
export * from "./numbers";
export * from "./textEncoding";
