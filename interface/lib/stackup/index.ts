// What a layer is and the layer stackup rules shared by the importers, the stackup editor and
// the exports.

export * from "./layerKind";
export * from "./stackup";
