// The 3D view's scene-library objects made from the pure scene data of lib/view3d: the
// triangulation the extrusions use, meshes from mesh data, the board, one instanced mesh
// per component group, the lights and the axis gizmo.
import {
  AmbientLight,
  BufferAttribute,
  BufferGeometry,
  CanvasTexture,
  Color,
  CylinderGeometry,
  DirectionalLight,
  DoubleSide,
  Group,
  InstancedBufferAttribute,
  InstancedMesh,
  Mesh,
  MeshBasicMaterial,
  MeshStandardMaterial,
  OrthographicCamera,
  Scene,
  ShapeUtils,
  Sprite,
  SpriteMaterial,
  Vector2,
  type Camera,
  type WebGLRenderer,
} from "three";
import type { ComponentGroup, MeshData, Ring, Triangulate } from "../../../lib/view3d";

export const BACKGROUND_COLOR = "#dbe0eb";
export const BOARD_COLOR = "#2f855a";
export const GIZMO_COLORS = ["#9d4b4b", "#2f7f4f", "#3b5b9d"] as const;
/** The gizmo's square (pixels) and the distance of its centre from the left and bottom edges. */
export const GIZMO_SIZE_PX = 110;
export const GIZMO_CENTRE_PX = 80;

function ringPoints(ring: Ring): Vector2[] {
  const points: Vector2[] = [];
  for (let at = 0; at < ring.length; at += 2) points.push(new Vector2(ring[at], ring[at + 1]));
  return points;
}

/** The scene library's triangulation of a region, as flat index triples. */
export const triangulateWithScene: Triangulate = (outer, holes) => {
  const faces = ShapeUtils.triangulateShape(ringPoints(outer), holes.map(ringPoints));
  const flat = new Uint32Array(faces.length * 3);
  faces.forEach((face, at) => flat.set(face, at * 3));
  return flat;
};

export function geometryOf(mesh: MeshData): BufferGeometry {
  const geometry = new BufferGeometry();
  geometry.setAttribute("position", new BufferAttribute(mesh.positions, 3));
  geometry.setAttribute("normal", new BufferAttribute(mesh.normals, 3));
  geometry.setAttribute("uv", new BufferAttribute(mesh.uvs, 2));
  geometry.setIndex(new BufferAttribute(mesh.indices, 1));
  geometry.computeBoundingBox();
  geometry.computeBoundingSphere();
  return geometry;
}

export function boardObject(mesh: MeshData): Mesh {
  const material = new MeshStandardMaterial({ color: BOARD_COLOR, roughness: 0.8, opacity: 0.9, transparent: true });
  const board = new Mesh(geometryOf(mesh), material);
  board.name = "board";
  return board;
}

/** One instanced mesh for a component group; `userData.groupIndex` names the group. */
export function groupObject(group: ComponentGroup, groupIndex: number, mesh: MeshData, colours: Float32Array): InstancedMesh {
  const material = new MeshStandardMaterial({ color: "#ffffff", roughness: 0.8, opacity: 0.9, transparent: true, side: DoubleSide });
  // Both faces in one pass: a second pass for the back faces would double the cost of
  // drawing tens of thousands of bodies, for no visible gain on closed solids.
  material.forceSinglePass = true;
  const object = new InstancedMesh(geometryOf(mesh), material, group.members.length);
  object.instanceMatrix = new InstancedBufferAttribute(group.matrices, 16);
  object.instanceColor = new InstancedBufferAttribute(colours, 3);
  object.computeBoundingBox();
  object.computeBoundingSphere();
  object.userData.groupIndex = groupIndex;
  return object;
}

/** New instance colours, written into the buffer already on the GPU when it has the size. */
export function setGroupColours(object: InstancedMesh, colours: Float32Array): void {
  const current = object.instanceColor;
  if (current && current.array.length === colours.length) {
    (current.array as Float32Array).set(colours);
    current.needsUpdate = true;
  } else {
    object.instanceColor = new InstancedBufferAttribute(colours, 3);
  }
}

export function addLights(scene: Scene): void {
  scene.add(new AmbientLight(0xffffff, 0.5));
  const key = new DirectionalLight(0xffffff, 1);
  key.position.set(10, 10, 20);
  const fill = new DirectionalLight(0xffffff, 0.5);
  fill.position.set(-10, -10, -10);
  scene.add(key, fill);
}

export function disposeObject(object: Mesh | InstancedMesh): void {
  object.geometry.dispose();
  const material = object.material;
  if (Array.isArray(material)) material.forEach((entry) => entry.dispose());
  else material.dispose();
  if (object instanceof InstancedMesh) object.dispose();
}

function labelSprite(text: string, colour: string): Sprite {
  const canvas = document.createElement("canvas");
  canvas.width = 64;
  canvas.height = 64;
  const context = canvas.getContext("2d");
  if (context) {
    context.fillStyle = colour;
    context.beginPath();
    context.arc(32, 32, 28, 0, Math.PI * 2);
    context.fill();
    context.fillStyle = "#ffffff";
    context.font = "bold 36px sans-serif";
    context.textAlign = "center";
    context.textBaseline = "middle";
    context.fillText(text, 32, 34);
  }
  const sprite = new Sprite(new SpriteMaterial({ map: new CanvasTexture(canvas), depthTest: false }));
  sprite.scale.setScalar(0.45);
  return sprite;
}

/** Three coloured axes with white letters, turned with the camera, drawn in a corner. */
export class AxisGizmo {
  private readonly scene = new Scene();
  private readonly axes = new Group();
  private readonly camera = new OrthographicCamera(-1.6, 1.6, 1.6, -1.6, -10, 10);
  private readonly disposables: { dispose(): void }[] = [];

  constructor() {
    const shaft = new CylinderGeometry(0.05, 0.05, 1, 8);
    this.disposables.push(shaft);
    const directions: [number, number, number][] = [[1, 0, 0], [0, 1, 0], [0, 0, 1]];
    directions.forEach((direction, index) => {
      const material = new MeshBasicMaterial({ color: new Color(GIZMO_COLORS[index]) });
      this.disposables.push(material);
      const axis = new Mesh(shaft, material);
      // The cylinder stands along y; lay it along its axis, from the origin outwards.
      if (index === 0) axis.rotation.z = -Math.PI / 2;
      if (index === 2) axis.rotation.x = Math.PI / 2;
      axis.position.set(direction[0] * 0.5, direction[1] * 0.5, direction[2] * 0.5);
      const label = labelSprite("XYZ"[index], GIZMO_COLORS[index]);
      this.disposables.push(label.material, label.material.map as CanvasTexture);
      label.position.set(direction[0] * 1.2, direction[1] * 1.2, direction[2] * 1.2);
      this.axes.add(axis, label);
    });
    this.scene.add(this.axes);
  }

  /** Draws over the finished frame; the viewport is given back as `width` × `height`. */
  render(renderer: WebGLRenderer, viewCamera: Camera, width: number, height: number): void {
    this.axes.quaternion.copy(viewCamera.quaternion).invert();
    const corner = GIZMO_CENTRE_PX - GIZMO_SIZE_PX / 2;
    if (height < GIZMO_SIZE_PX + corner || width < GIZMO_SIZE_PX + corner) return;
    const autoClear = renderer.autoClear;
    renderer.autoClear = false;
    renderer.clearDepth();
    renderer.setViewport(corner, corner, GIZMO_SIZE_PX, GIZMO_SIZE_PX);
    renderer.render(this.scene, this.camera);
    renderer.setViewport(0, 0, width, height);
    renderer.autoClear = autoClear;
  }

  dispose(): void {
    for (const entry of this.disposables) entry.dispose();
  }
}
