// The one geometry of the interface: arcs and the pieces they are drawn in, loops as exact
// edges and as points, paths joined into the loops they close, point in polygon, signed area,
// boxes, where rings cross, and colours written as text.
// Every other module of lib/ that needs one of these calls it here; this folder imports
// nothing but lib/core.
export * from "./arcs";
export * from "./loops";
export * from "./pathChain";
export * from "./polygon";
export * from "./crossings";
export * from "./boxPairs";
export * from "./ringTest";
export * from "./colourText";
