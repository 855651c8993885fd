// Pure scene building of the 3D board view: rings, board plan and mesh, component layout,
// camera poses, keys, overlay texts and the STL and OBJ writers. Free of the scene library.
export * from "./loops";
export * from "./board";
export * from "./extrude";
export * from "./boardMesh";
export * from "./components";
export * from "./camera";
export * from "./keys";
export * from "./overlay";
export * from "./modelExport";
