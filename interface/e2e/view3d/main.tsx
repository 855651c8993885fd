// Test page of the 3D board view, used by its browser test and its benchmark only: the
// view (loaded on first show, as in the editor) and its toolbar over the project store,
// with hooks on `window.__view3d` to load projects and to read back what the page did.
// Every animation frame's callback is timed with the GPU work forced out.
import "./view3d.css";
import { StrictMode, Suspense, lazy } from "react";
import { createRoot } from "react-dom/client";
import { ViewModeToolbar } from "../../components/editor/ViewModeToolbar";
import { AppToaster } from "../../components/shell/AppToaster";
import { StatusBar } from "../../components/shell/StatusBar";
import { createEmptyProject, setOwn, type ProjectPayload } from "../../lib/model";
import { useWorkspaceStore } from "../../components/workspaceStore";
import { projectFromIdf } from "../view2d/idfProject";
import { syntheticProject } from "../view2d/syntheticProject";

const BoardView3d = lazy(() => import("../../components/editor/BoardView3d"));

interface FrameRecord {
  ms: number;
  end: number;
  /** Draw calls the frame made: 0 when the view had nothing new to draw. */
  draws: number;
}

let draws = 0;
for (const name of ["drawElements", "drawArrays", "drawElementsInstanced", "drawArraysInstanced"] as const) {
  const prototype = WebGL2RenderingContext.prototype as unknown as Record<string, (...args: unknown[]) => void>;
  const native = prototype[name];
  prototype[name] = function (this: WebGL2RenderingContext, ...args: unknown[]) {
    draws += 1;
    return native.apply(this, args);
  };
}

// The page's pictures are read back between frames, so the drawing buffer is kept.
const nativeGetContext = HTMLCanvasElement.prototype.getContext;
HTMLCanvasElement.prototype.getContext = function (this: HTMLCanvasElement, kind: string, options?: Record<string, unknown>) {
  const wanted = kind === "webgl2" || kind === "webgl" ? { ...options, preserveDrawingBuffer: true } : options;
  return (nativeGetContext as (this: HTMLCanvasElement, kind: string, options?: unknown) => RenderingContext | null).call(this, kind, wanted);
} as typeof HTMLCanvasElement.prototype.getContext;

/** Kinds of lit pixel, told apart by hue: the shading changes the colours' brightness only. */
const PIXEL_KINDS: Record<string, (r: number, g: number, b: number) => boolean> = {
  board: (r, g, b) => g > r + 20 && g > b + 5 && g < 200,
  top: (r, g, b) => b > r + 50 && b > g + 25,
  bottom: (r, g, b) => r > g + 50 && r > b + 40 && g < 120,
  selected: (r, g, b) => r > 150 && g > 100 && b < 90 && r > b + 100,
};

const GIZMO_CORNER_PX = 150;

/** Pixels of the 3D canvas of each kind, and where the first of each lies (CSS pixels, from the canvas's corner). */
function countColours() {
  const source = document.querySelector<HTMLCanvasElement>("[data-testid=board-view-3d] canvas");
  const counts: Record<string, { count: number; x: number; y: number }> = {};
  for (const name of Object.keys(PIXEL_KINDS)) counts[name] = { count: 0, x: -1, y: -1 };
  if (!source) return counts;
  const copy = document.createElement("canvas");
  copy.width = source.width;
  copy.height = source.height;
  const context = copy.getContext("2d");
  if (!context) return counts;
  context.drawImage(source, 0, 0);
  const data = context.getImageData(0, 0, copy.width, copy.height).data;
  const scale = source.clientWidth / source.width;
  const width = copy.width;
  // Per kind, the longest run of its pixels along a row: its middle is well inside a body.
  for (const [name, test] of Object.entries(PIXEL_KINDS)) {
    let bestRun = 0;
    for (let row = 0; row < copy.height; row += 1) {
      let run = 0;
      for (let column = 0; column < width; column += 1) {
        const at = (row * width + column) * 4;
        // The axis gizmo's corner has colours of its own.
        const inGizmo = column * scale < GIZMO_CORNER_PX && (copy.height - row) * scale < GIZMO_CORNER_PX;
        if (!inGizmo && test(data[at], data[at + 1], data[at + 2])) {
          counts[name].count += 1;
          run += 1;
          if (run > bestRun) {
            bestRun = run;
            counts[name].x = (column - run / 2) * scale;
            counts[name].y = row * scale;
          }
        } else {
          run = 0;
        }
      }
    }
  }
  return counts;
}

const frames: FrameRecord[] = [];
const nativeFrame = window.requestAnimationFrame.bind(window);
window.requestAnimationFrame = (callback: FrameRequestCallback) =>
  nativeFrame((time) => {
    const start = performance.now();
    const drawsBefore = draws;
    callback(time);
    const canvas = document.querySelector("canvas");
    const gl = canvas?.getContext("webgl2") ?? null;
    gl?.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, new Uint8Array(4));
    const end = performance.now();
    frames.push({ ms: end - start, end, draws: draws - drawsBefore });
  });

function Page() {
  const viewMode = useWorkspaceStore((state) => state.viewMode);
  return (
    <div className="flex h-screen flex-col">
      <div className="flex h-11 shrink-0 items-center border-b border-border px-3">
        <ViewModeToolbar />
      </div>
      <div className="relative min-h-0 flex-1">
        {viewMode === "3d" ? (
          <Suspense fallback={<div className="p-4 text-sm">Loading 3D view…</div>}>
            <BoardView3d />
          </Suspense>
        ) : (
          <div className="p-4 text-sm">2D view</div>
        )}
      </div>
      <StatusBar />
      <AppToaster />
    </div>
  );
}

/**
 * A rigid-flex board as the editor shows it: a rigid part with tall bodies and a long flex
 * tail reaching far to the right, in one outline.
 */
function rigidFlexProject(): ProjectPayload {
  const project = createEmptyProject();
  const loop = [
    [0, 0], [80, 0], [80, 25], [330, 25], [330, 40], [80, 40], [80, 60], [0, 60],
  ].map(([x, y]) => ({ x, y, id: 0 }));
  project.board.outlineLoops = [[...loop, { ...loop[0] }]];
  project.board.thicknessMm = 1.6;
  project.board.stats = { width: 330, height: 60 };
  const thermal = { tim: { enabled: false, thicknessMm: 1, materialName: "TIM-3" }, via: { enabled: false, materialName: "Via-3810" } };
  setOwn(project.parts, "TALL::BOX", { partNumber: "TALL", packageType: "BOX", lengthMm: 12, widthMm: 10, heightMm: 14, thermal });
  setOwn(project.parts, "CONN::BOX", { partNumber: "CONN", packageType: "BOX", lengthMm: 6, widthMm: 8, heightMm: 4, thermal });
  const place = (refDes: string, partId: string, x: number, y: number, side = "TOP") =>
    setOwn(project.instances, refDes, { refDes, partId, x, y, rotation: 0, side, active: true, visible: true });
  place("U1", "TALL::BOX", 15, 15);
  place("U2", "TALL::BOX", 60, 45);
  place("U3", "TALL::BOX", 40, 30, "BOTTOM");
  place("J1", "CONN::BOX", 325, 32);
  project.metadata = { sourceFormat: "idf", sourceFileName: "rigid_flex.emn" };
  return project;
}

/** The box of the canvas's pixels that are not its background, in CSS pixels (null when none). */
function modelPixelBox() {
  const source = document.querySelector<HTMLCanvasElement>("[data-testid=board-view-3d] canvas");
  if (!source) return null;
  const copy = document.createElement("canvas");
  copy.width = source.width;
  copy.height = source.height;
  const context = copy.getContext("2d");
  if (!context) return null;
  context.drawImage(source, 0, 0);
  const data = context.getImageData(0, 0, copy.width, copy.height).data;
  const scale = source.clientWidth / source.width;
  let minX = Infinity;
  let minY = Infinity;
  let maxX = -Infinity;
  let maxY = -Infinity;
  for (let row = 0; row < copy.height; row += 1) {
    for (let column = 0; column < copy.width; column += 1) {
      if (column * scale < GIZMO_CORNER_PX && (copy.height - row) * scale < GIZMO_CORNER_PX) continue;
      const at = (row * copy.width + column) * 4;
      // The background is #dbe0eb.
      if (Math.abs(data[at] - 0xdb) + Math.abs(data[at + 1] - 0xe0) + Math.abs(data[at + 2] - 0xeb) < 24) continue;
      minX = Math.min(minX, column);
      maxX = Math.max(maxX, column);
      minY = Math.min(minY, row);
      maxY = Math.max(maxY, row);
    }
  }
  if (minX > maxX) return null;
  return { x: minX * scale, y: minY * scale, right: (maxX + 1) * scale, bottom: (maxY + 1) * scale, width: source.clientWidth, height: source.clientHeight };
}

const hooks = {
  store: useWorkspaceStore,
  frames,
  countColours,
  modelPixelBox,
  loadRigidFlex() {
    useWorkspaceStore.getState().setPcbProject(rigidFlexProject());
  },
  loadIdf(emnText: string, empText: string, fileName: string) {
    const start = performance.now();
    useWorkspaceStore.getState().setPcbProject(projectFromIdf(emnText, empText, fileName));
    return start;
  },
  loadSynthetic(componentCount: number, holeCount: number, sourceFormat: "idf" | "odb" = "idf") {
    const project = syntheticProject(componentCount, holeCount, sourceFormat);
    const start = performance.now();
    useWorkspaceStore.getState().setPcbProject(project);
    return start;
  },
};
(window as unknown as { __view3d: typeof hooks }).__view3d = hooks;

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <Page />
  </StrictMode>,
);
