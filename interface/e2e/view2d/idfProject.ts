// A project from an IDF pair, assembled just far enough for the view's test page: board,
// holes, parts with their library outlines and placed instances with made-up powers.
import { parseEmn, parseEmpDetailed, parseEmpPartGeometryMm } from "../../lib/idf";
import { createEmptyProject, idfPartKey, scalePcbProjectToMm, setOwn, type PartDefinition, type ProjectPayload } from "../../lib/model";
import { footprintBox } from "../../lib/view2d";

const THERMAL = { tim: { enabled: false, thicknessMm: 1, materialName: "TIM-3" }, via: { enabled: false, materialName: "Via-3810" } };

export function projectFromIdf(emnText: string, empText: string, fileName: string): ProjectPayload {
  const emn = parseEmn(emnText);
  const project = createEmptyProject();
  project.board.outlineLoops = emn.outlineLoops;
  project.board.drilledHoles = emn.holes.map((hole) => ({
    dia: hole.dia,
    x: hole.x,
    y: hole.y,
    plating: hole.plating,
    assoc: hole.associatedPart,
    type: hole.type,
    owner: hole.owner,
  }));
  project.board.thicknessMm = emn.stats.thickness;
  project.board.stats = { width: emn.stats.width, height: emn.stats.height };
  emn.components.forEach((component, index) => {
    setOwn(project.instances, component.refDes, {
      refDes: component.refDes,
      partId: idfPartKey(component.partNumber, component.packageType),
      x: component.x,
      y: component.y,
      z: component.z,
      rotation: component.rotation,
      side: component.side,
      placementStatus: component.placementStatus,
      powerDissipationW: ((index * 37) % 100) / 20,
      active: true,
      visible: true,
    });
  });
  project.metadata = { sourceFormat: "idf", sourceFileName: fileName, units: emn.header.unit };
  // Board and placements are in the file's unit; library outlines come in millimetres.
  scalePcbProjectToMm(project, emn.header.unit);
  for (const definition of parseEmpDetailed(empText).components) {
    const geometry = parseEmpPartGeometryMm(definition);
    const box = footprintBox(geometry);
    const part: PartDefinition = {
      partNumber: definition.partNumber ?? "",
      packageType: definition.packageType,
      heightMm: definition.heightMm,
      geometry,
      thermal: THERMAL,
    };
    if (box.maxX > box.minX && box.maxY > box.minY) {
      part.lengthMm = box.maxX - box.minX;
      part.widthMm = box.maxY - box.minY;
    }
    setOwn(project.parts, idfPartKey(definition.partNumber, definition.packageType), part);
  }
  for (const instance of Object.values(project.instances)) {
    if (!Object.prototype.hasOwnProperty.call(project.parts, instance.partId)) {
      setOwn(project.parts, instance.partId, { partNumber: instance.partId.split("::")[0], thermal: THERMAL });
    }
  }
  return project;
}
