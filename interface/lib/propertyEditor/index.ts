// The property editor: field reading, the form, part edits, the library write-back.
export * from "./fields";
export * from "./form";
export * from "./partEdits";
export * from "./writeBack";
export * from "./thermalModel";
