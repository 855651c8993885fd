// Layer stackup rules shared by the importers, the stackup editor and the exports.

export * from "./stackup";
