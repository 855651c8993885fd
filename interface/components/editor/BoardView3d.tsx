// The 3D board view: the board as a green slab with its cut-outs and drilled holes, every
// component as a body of its footprint and height (blue on top, red below, amber when
// selected), an orthographic camera with trackball controls, axis and focus keys, picking,
// an axis gizmo, the overlay and the STL and OBJ downloads. This module and the scene
// library load only when the view is first shown.
//
// Props: every one is optional; what is left out is read from, or written to, the store.
// - `resolvedComponents`: the components shown; default `selectResolvedComponents(pcbProject)`.
//   The editor passes the 2D view's list (`selectViewComponents`: the active ones only while
//   "Show active only" is on). Every one is drawn, counted and exported: the 3D view applies
//   neither the visible flags nor the side filter.
// - `boardOutline`, `drillHoles`: default the project's.
// - `pcbThicknessMm`: default the board's `thicknessMm` (1.6 when not positive).
// - `selectedComponent`: the primary selected component; default the store's primary, else
//   its first selected reference designator.
// - `selectedRefDes`: the selection; default the store's.
// - `onComponentSelect(component | null)`: a click on a component or on empty space, or
//   Escape; default makes it the only selected and primary component, or clears.
// - `className`: classes of the view's frame.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import type { PointerEvent as ReactPointerEvent } from "react";
import { Box3, Group, InstancedMesh, Mesh, OrthographicCamera, Raycaster, Scene, Vector2, Vector3, WebGLRenderer } from "three";
import { TrackballControls } from "three/examples/jsm/controls/TrackballControls.js";
import { EDITION } from "../../lib/edition";
import {
  effectiveBoardThickness,
  selectBoardOutline,
  selectDrillHoles,
  selectResolvedComponents,
  type BoardOutlinePoint,
  type DrillHolePoint,
  type ResolvedComponent,
} from "../../lib/model";
import { useWorkspaceStore } from "../workspaceStore";
import {
  INITIAL_CAMERA,
  MODEL_MEDIA_TYPE,
  OBJ_FILE_NAME,
  STL_FILE_NAME,
  axisView,
  axisViewDistance,
  boxRadius,
  buildBoardMesh,
  depthRange,
  firstView,
  frontView,
  groupBaseMesh,
  groupColours,
  layoutComponents,
  modelExportItems,
  overlayText,
  boardSolids,
  resetView,
  sceneFrame,
  translationMatrix,
  viewKeyAction,
  writeObj,
  writeStl,
  type CameraPose,
  type ComponentLayout,
  type MeshData,
  type SceneBox,
  type ScreenRect,
} from "../../lib/view3d";
import { downloadBlob } from "../shell/download";
import { notifyDownloadStarted } from "../shell/downloadNotice";
import { cx } from "../shell/cx";
import {
  AxisGizmo,
  BACKGROUND_COLOR,
  GIZMO_CENTRE_PX,
  GIZMO_SIZE_PX,
  addLights,
  boardObject,
  disposeObject,
  groupObject,
  setGroupColours,
  triangulateWithScene,
} from "./view3d/threeScene";
import { isViewKeyEvent } from "./viewKeys";
import { noticeFailure } from "../shell/failureNotice";

export interface BoardView3dProps {
  resolvedComponents?: readonly ResolvedComponent[];
  boardOutline?: readonly (readonly BoardOutlinePoint[])[];
  drillHoles?: readonly DrillHolePoint[];
  pcbThicknessMm?: number | null;
  selectedComponent?: ResolvedComponent | null;
  selectedRefDes?: readonly string[];
  onComponentSelect?: (component: ResolvedComponent | null) => void;
  className?: string;
}

/** A press and release this far apart (pixels) or nearer is a click, farther a drag. */
const CLICK_SLOP_PX = 2;
const ROTATE_SPEED = 1.4;
const LEFT_BUTTON = 0;

interface Engine {
  renderer: WebGLRenderer;
  scene: Scene;
  camera: OrthographicCamera;
  controls: TrackballControls;
  model: Group;
  gizmo: AxisGizmo;
  board: Mesh | null;
  groups: InstancedMesh[];
  width: number;
  height: number;
  sceneRadius: number;
  needsRender: boolean;
  /** The last change's picture is drawn once more on the next frame (see the frame loop). */
  repeatRender: boolean;
  frame: number | null;
}

type ModelFormat = "STL" | "OBJ";

function createEngine(container: HTMLElement): Engine {
  // No multisampling: on software GL it costs several times the frame for the edges it smooths.
  const renderer = new WebGLRenderer({ antialias: false });
  renderer.setPixelRatio(window.devicePixelRatio || 1);
  renderer.setClearColor(BACKGROUND_COLOR, 1);
  renderer.domElement.className = "absolute inset-0 block h-full w-full";
  renderer.domElement.setAttribute("aria-label", "3D board view");
  container.prepend(renderer.domElement);
  const scene = new Scene();
  addLights(scene);
  const model = new Group();
  model.name = "model";
  scene.add(model);
  const camera = new OrthographicCamera(-1, 1, 1, -1, -1000, 1000);
  camera.position.set(...INITIAL_CAMERA.position);
  camera.up.set(...INITIAL_CAMERA.up);
  camera.zoom = INITIAL_CAMERA.zoom ?? 5;
  camera.lookAt(0, 0, 0);
  const controls = new TrackballControls(camera, renderer.domElement);
  controls.rotateSpeed = ROTATE_SPEED;
  controls.staticMoving = true;
  controls.keys = ["", "", ""];
  controls.target.set(...INITIAL_CAMERA.target);
  return {
    renderer,
    scene,
    camera,
    controls,
    model,
    gizmo: new AxisGizmo(),
    board: null,
    groups: [],
    width: 0,
    height: 0,
    sceneRadius: 0,
    needsRender: true,
    repeatRender: false,
    frame: null,
  };
}

function modelBox(engine: Engine): SceneBox | null {
  const box = new Box3().setFromObject(engine.model);
  if (box.isEmpty()) return null;
  return { min: [box.min.x, box.min.y, box.min.z], max: [box.max.x, box.max.y, box.max.z] };
}

function applyPose(engine: Engine, pose: CameraPose): void {
  const { camera, controls } = engine;
  camera.position.set(...pose.position);
  camera.up.set(...pose.up);
  controls.target.set(...pose.target);
  camera.lookAt(...pose.target);
  if (pose.zoom !== undefined) camera.zoom = pose.zoom;
  camera.updateProjectionMatrix();
  controls.update();
  engine.needsRender = true;
}

/** Space kept between the model and what the view draws over it (pixels). */
const OBSTACLE_GAP_PX = 8;

/**
 * What the view draws over its picture, in the view's own pixels: the overlay, the export
 * panel (both as laid out now) and the axis gizmo's corner. The camera fits the model
 * beside them.
 */
function viewObstacles(container: HTMLElement, drawnOver: readonly (HTMLElement | null)[], height: number): ScreenRect[] {
  const origin = container.getBoundingClientRect();
  const rects: ScreenRect[] = [];
  for (const element of drawnOver) {
    if (!element) continue;
    const box = element.getBoundingClientRect();
    if (box.width <= 0 || box.height <= 0) continue;
    rects.push({
      x: box.left - origin.left - OBSTACLE_GAP_PX,
      y: box.top - origin.top - OBSTACLE_GAP_PX,
      width: box.width + 2 * OBSTACLE_GAP_PX,
      height: box.height + 2 * OBSTACLE_GAP_PX,
    });
  }
  const gizmo = GIZMO_CENTRE_PX + GIZMO_SIZE_PX / 2;
  rects.push({ x: 0, y: height - gizmo, width: gizmo, height: gizmo });
  return rects;
}

function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

export function BoardView3d(props: BoardView3dProps) {
  const project = useWorkspaceStore((state) => state.pcbProject);
  const storeSelected = useWorkspaceStore((state) => state.selectedRefDes);
  const storePrimary = useWorkspaceStore((state) => state.primaryRefDes);
  const storeComponents = useMemo(() => selectResolvedComponents(project), [project]);
  const storeHoles = useMemo(() => selectDrillHoles(project), [project]);
  const components = props.resolvedComponents ?? storeComponents;
  const outline = props.boardOutline ?? selectBoardOutline(project);
  const holes = props.drillHoles ?? storeHoles;
  const userThicknessMm = useWorkspaceStore((state) => state.userThicknessMm);
  const thicknessInput = props.pcbThicknessMm !== undefined ? props.pcbThicknessMm : effectiveBoardThickness(project, userThicknessMm).mm;
  const selectedRefDes = props.selectedRefDes ?? storeSelected;
  const sourceFormat = project?.metadata.sourceFormat;

  const selectedSet = useMemo(() => new Set(selectedRefDes), [selectedRefDes]);
  const selectedComponent = useMemo(() => {
    if (props.selectedComponent !== undefined) return props.selectedComponent;
    const wanted = storePrimary ?? storeSelected[0] ?? null;
    if (wanted === null) return null;
    return components.find((component) => component.instance.refDes === wanted) ?? null;
  }, [props.selectedComponent, storePrimary, storeSelected, components]);

  const frame = useMemo(() => sceneFrame(outline, components, thicknessInput), [outline, components, thicknessInput]);
  const thickness = frame.thicknessMm;
  const solids = useMemo(() => boardSolids(outline, holes), [outline, holes]);
  const boardMesh = useMemo<MeshData>(() => buildBoardMesh(solids.shapes, thickness, triangulateWithScene), [solids, thickness]);
  const layout = useMemo<ComponentLayout>(() => layoutComponents(components, thickness, sourceFormat), [components, thickness, sourceFormat]);
  const groupMeshes = useMemo(() => layout.groups.map((group) => groupBaseMesh(group, triangulateWithScene)), [layout]);

  const containerRef = useRef<HTMLDivElement>(null);
  const labelRef = useRef<HTMLDivElement>(null);
  const overlayRef = useRef<HTMLDivElement>(null);
  const exportPanelRef = useRef<HTMLDivElement>(null);
  const engineRef = useRef<Engine | null>(null);
  const [engineReady, setEngineReady] = useState(false);
  const [webglError, setWebglError] = useState<string | null>(null);

  const onComponentSelect = props.onComponentSelect;
  const selectOne = useCallback(
    (component: ResolvedComponent | null) => {
      if (onComponentSelect) return onComponentSelect(component);
      const store = useWorkspaceStore.getState();
      store.setSelectedRefDes(component ? [component.instance.refDes] : []);
      store.setPrimaryRefDes(component ? component.instance.refDes : null);
    },
    [onComponentSelect],
  );

  // The label's anchor in scene coordinates, read by every frame.
  const labelAnchorRef = useRef<Vector3 | null>(null);
  const labelPlace = selectedComponent ? layout.places[components.indexOf(selectedComponent)] : undefined;
  useEffect(() => {
    if (!selectedComponent || !labelPlace) {
      labelAnchorRef.current = null;
    } else {
      const z = labelPlace.isTop ? labelPlace.maxZ + 0.5 : labelPlace.minZ - 0.5;
      labelAnchorRef.current = new Vector3(labelPlace.x - frame.centerX, labelPlace.y - frame.centerY, z - thickness / 2);
    }
    if (engineRef.current) engineRef.current.needsRender = true;
  }, [selectedComponent, labelPlace, frame.centerX, frame.centerY, thickness]);

  // The renderer, camera, controls and frame loop live as long as the view.
  useEffect(() => {
    const container = containerRef.current;
    if (!container) return;
    let engine: Engine;
    try {
      engine = createEngine(container);
    } catch (error) {
      console.error("3D view: WebGL is not available:", error);
      setWebglError(errorText(error));
      return;
    }
    engineRef.current = engine;
    const onChange = () => {
      engine.needsRender = true;
    };
    engine.controls.addEventListener("change", onChange);

    const resize = () => {
      const width = Math.max(1, Math.floor(container.clientWidth));
      const height = Math.max(1, Math.floor(container.clientHeight));
      if (width === engine.width && height === engine.height) return;
      engine.width = width;
      engine.height = height;
      engine.renderer.setSize(width, height, false);
      const camera = engine.camera;
      camera.left = -width / 2;
      camera.right = width / 2;
      camera.top = height / 2;
      camera.bottom = -height / 2;
      camera.updateProjectionMatrix();
      engine.controls.handleResize();
      engine.needsRender = true;
    };
    resize();
    const observer = new ResizeObserver(resize);
    observer.observe(container);

    const projected = new Vector3();
    const tick = () => {
      engine.frame = requestAnimationFrame(tick);
      engine.controls.update();
      // WebKitGTK puts a WebGL canvas's frame on screen only when the canvas draws its next
      // one: a picture drawn once stayed behind the camera (after a key, or the first frame of
      // a scene) until some input drew again. So each change is drawn on two frames in a row.
      if (engine.needsRender) {
        engine.needsRender = false;
        engine.repeatRender = true;
      } else if (engine.repeatRender) {
        engine.repeatRender = false;
      } else {
        return;
      }
      const { near, far } = depthRange(engine.sceneRadius, engine.camera.position.length());
      if (near !== engine.camera.near || far !== engine.camera.far) {
        engine.camera.near = near;
        engine.camera.far = far;
        engine.camera.updateProjectionMatrix();
      }
      engine.renderer.render(engine.scene, engine.camera);
      engine.gizmo.render(engine.renderer, engine.camera, engine.width, engine.height);
      const label = labelRef.current;
      const anchor = labelAnchorRef.current;
      if (label) {
        if (anchor) {
          projected.copy(anchor).project(engine.camera);
          const x = ((projected.x + 1) / 2) * engine.width;
          const y = ((1 - projected.y) / 2) * engine.height;
          label.style.transform = `translate(-50%, -50%) translate(${x}px, ${y}px)`;
          label.style.visibility = "visible";
        } else {
          label.style.visibility = "hidden";
        }
      }
    };
    engine.frame = requestAnimationFrame(tick);
    setEngineReady(true);

    return () => {
      if (engine.frame !== null) cancelAnimationFrame(engine.frame);
      observer.disconnect();
      engine.controls.removeEventListener("change", onChange);
      engine.controls.dispose();
      if (engine.board) disposeObject(engine.board);
      engine.groups.forEach(disposeObject);
      engine.gizmo.dispose();
      engine.renderer.dispose();
      // Browsers keep only a few WebGL contexts: give this one back now, not at collection.
      engine.renderer.forceContextLoss();
      engine.renderer.domElement.remove();
      engineRef.current = null;
      setEngineReady(false);
    };
  }, []);

  const updateSceneRadius = useCallback(() => {
    const engine = engineRef.current;
    if (!engine) return;
    engine.model.updateMatrixWorld(true);
    engine.sceneRadius = boxRadius(modelBox(engine));
    engine.needsRender = true;
  }, []);

  // The model group puts the board's middle at the origin.
  useEffect(() => {
    const engine = engineRef.current;
    if (!engine) return;
    engine.model.position.set(-frame.centerX, -frame.centerY, -thickness / 2);
    updateSceneRadius();
  }, [engineReady, frame.centerX, frame.centerY, thickness, updateSceneRadius]);

  // The board: rebuilt when outline, holes or thickness change.
  useEffect(() => {
    const engine = engineRef.current;
    if (!engine) return;
    if (engine.board) {
      engine.model.remove(engine.board);
      disposeObject(engine.board);
      engine.board = null;
    }
    if (boardMesh.indices.length > 0) {
      engine.board = boardObject(boardMesh);
      engine.model.add(engine.board);
    }
    updateSceneRadius();
  }, [engineReady, boardMesh, updateSceneRadius]);

  // The component bodies: rebuilt with the components, the thickness or the source format.
  const selectedSetRef = useRef(selectedSet);
  selectedSetRef.current = selectedSet;
  useEffect(() => {
    const engine = engineRef.current;
    if (!engine) return;
    for (const object of engine.groups) {
      engine.model.remove(object);
      disposeObject(object);
    }
    engine.groups = layout.groups.map((group, index) =>
      groupObject(group, index, groupMeshes[index], groupColours(group, components, selectedSetRef.current)),
    );
    for (const object of engine.groups) engine.model.add(object);
    updateSceneRadius();
  }, [engineReady, layout, groupMeshes, components, updateSceneRadius]);

  const obstacles = useCallback((engine: Engine) => {
    const container = containerRef.current;
    return container ? viewObstacles(container, [overlayRef.current, exportPanelRef.current], engine.height) : [];
  }, []);

  // The first view of each board: the whole model, parts included, beside what the view
  // draws over it. Once per board outline, so edits of the project leave the camera alone.
  const fittedOutlineRef = useRef<unknown>(null);
  useEffect(() => {
    const engine = engineRef.current;
    if (!engine || fittedOutlineRef.current === outline) return;
    engine.model.updateMatrixWorld(true);
    const pose = firstView(modelBox(engine), { width: engine.width, height: engine.height }, frame, obstacles(engine));
    if (!pose) return;
    fittedOutlineRef.current = outline;
    applyPose(engine, pose);
  }, [engineReady, outline, frame, boardMesh, layout, obstacles]);

  // The selection only changes colours.
  useEffect(() => {
    const engine = engineRef.current;
    if (!engine) return;
    engine.groups.forEach((object, index) => setGroupColours(object, groupColours(layout.groups[index], components, selectedSet)));
    engine.needsRender = true;
  }, [engineReady, layout, components, selectedSet]);

  // Keys on the whole window while the view is shown.
  const keyInputsRef = useRef({ frame, selectedComponent, selectOne, obstacles });
  keyInputsRef.current = { frame, selectedComponent, selectOne, obstacles };
  useEffect(() => {
    if (!engineReady) return;
    const onKey = (event: KeyboardEvent) => {
      const engine = engineRef.current;
      if (!engine || !isViewKeyEvent(event)) return;
      const action = viewKeyAction(event);
      if (!action) return;
      const inputs = keyInputsRef.current;
      const viewport = { width: engine.width, height: engine.height };
      if (action.kind === "axis") {
        applyPose(engine, axisView(action.axis, action.opposite, axisViewDistance(inputs.frame)));
      } else if (action.kind === "front") {
        if (inputs.selectedComponent) applyPose(engine, frontView(inputs.selectedComponent, inputs.frame, viewport, action.opposite));
      } else if (action.kind === "reset") {
        engine.model.updateMatrixWorld(true);
        const pose = resetView(modelBox(engine), viewport, inputs.frame, inputs.obstacles(engine));
        if (pose) applyPose(engine, pose);
      } else {
        inputs.selectOne(null);
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [engineReady]);

  // Picking: a press and release in one place picks; a drag only turns the view.
  const pressRef = useRef<{ x: number; y: number } | null>(null);
  const handlePointerDown = (event: ReactPointerEvent<HTMLDivElement>) => {
    if (event.button === LEFT_BUTTON) pressRef.current = { x: event.clientX, y: event.clientY };
  };
  const handlePointerUp = (event: ReactPointerEvent<HTMLDivElement>) => {
    const press = pressRef.current;
    pressRef.current = null;
    const engine = engineRef.current;
    if (!press || event.button !== LEFT_BUTTON || !engine) return;
    if (Math.hypot(event.clientX - press.x, event.clientY - press.y) > CLICK_SLOP_PX) return;
    const canvas = engine.renderer.domElement;
    if (event.target !== canvas) return;
    const rect = canvas.getBoundingClientRect();
    const pointer = new Vector2(((event.clientX - rect.left) / rect.width) * 2 - 1, -((event.clientY - rect.top) / rect.height) * 2 + 1);
    const raycaster = new Raycaster();
    raycaster.setFromCamera(pointer, engine.camera);
    const hit = raycaster.intersectObjects(engine.groups, false).find((entry) => entry.instanceId !== undefined);
    if (!hit || hit.instanceId === undefined) return selectOne(null);
    const group = layout.groups[(hit.object as InstancedMesh).userData.groupIndex as number];
    const member = group?.members[hit.instanceId];
    selectOne(member === undefined ? null : (components[member] ?? null));
  };

  const exportModel = async (format: ModelFormat) => {
    const engine = engineRef.current;
    if (!engine) {
      console.error("Preview model not available for export");
      return;
    }
    try {
      const items = modelExportItems(
        boardMesh,
        layout.groups.map((group, index) => ({ mesh: groupMeshes[index], matrices: group.matrices })),
        translationMatrix(-frame.centerX, -frame.centerY, -thickness / 2),
      );
      const fileName = format === "STL" ? STL_FILE_NAME : OBJ_FILE_NAME;
      const chunks = format === "STL" ? writeStl(items) : writeObj(items);
      await downloadBlob(new Blob(chunks, { type: MODEL_MEDIA_TYPE }), fileName);
      await notifyDownloadStarted("3D model export complete", fileName);
    } catch (error) {
      console.error(`${format} export failed:`, error);
      noticeFailure(`${format} export failed`, errorText(error));
    }
  };

  const overlay = overlayText(components.length, selectedRefDes.length, selectedComponent, EDITION.locale);

  return (
    <div
      ref={containerRef}
      className={cx("relative h-full w-full overflow-hidden", props.className)}
      style={{ background: BACKGROUND_COLOR }}
      data-testid="board-view-3d"
      onPointerDown={handlePointerDown}
      onPointerUp={handlePointerUp}
      onContextMenu={(event) => event.preventDefault()}
    >
      {webglError !== null && (
        <div role="alert" className="absolute inset-0 flex items-center justify-center p-6 text-center text-sm text-muted-foreground">
          3D view unavailable: WebGL could not be started ({webglError}).
        </div>
      )}
      <div
        ref={labelRef}
        aria-hidden={!selectedComponent}
        className="pointer-events-none absolute left-0 top-0 whitespace-nowrap rounded bg-black/70 px-1.5 py-0.5 font-mono text-xs text-white"
        style={{ visibility: "hidden" }}
        data-testid="selection-label"
      >
        {selectedComponent?.instance.refDes ?? ""}
      </div>
      <div
        ref={overlayRef}
        className="pointer-events-none absolute right-3 top-3 rounded-md bg-white/85 px-3 py-2 text-xs leading-5 text-slate-700 shadow-sm"
        aria-label="3D view overlay"
      >
        <div>{overlay.components}</div>
        <div>{overlay.selected}</div>
        {overlay.focus && <div className="font-medium text-slate-900">{overlay.focus}</div>}
        <div className="text-slate-500">{overlay.hint}</div>
        <div className="mt-1 border-t border-slate-200 pt-1">
          {overlay.help.map(([key, text]) => (
            <div key={key}>
              <span className="font-medium">{key}</span>
              {text}
            </div>
          ))}
        </div>
      </div>
      <div
        ref={exportPanelRef}
        className="absolute bottom-3 right-3 flex flex-col gap-1.5 rounded-md bg-white/85 p-2 text-xs shadow-sm"
        aria-label="Export 3D Model"
      >
        <div className="font-medium text-slate-700">Export 3D Model</div>
        <div className="flex gap-1.5">
          <button type="button" className="rounded border border-slate-300 bg-white px-2 py-1 hover:bg-slate-100" onClick={() => exportModel("STL")}>
            Export STL
          </button>
          <button type="button" className="rounded border border-slate-300 bg-white px-2 py-1 hover:bg-slate-100" onClick={() => exportModel("OBJ")}>
            Export OBJ
          </button>
        </div>
      </div>
    </div>
  );
}

export default BoardView3d;
