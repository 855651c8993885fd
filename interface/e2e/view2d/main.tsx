// Test page of the 2D board view, used by its browser test and its benchmark only: the view
// and its toolbar over the project store, with hooks on `window.__view2d` to load projects
// and to read back what the page did. Every animation frame's callback is timed, with the
// canvas's drawing forced out, so that a frame's time includes the rasterising.
import "./view2d.css";
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { BoardView2d } from "../../components/editor/BoardView2d";
import { ViewModeToolbar } from "../../components/editor/ViewModeToolbar";
import { useWorkspaceStore } from "../../components/workspaceStore";
import { projectFromIdf } from "./idfProject";
import { syntheticProject } from "./syntheticProject";

interface FrameRecord {
  /** Time the callback took, rasterising included (ms). */
  ms: number;
  /** performance.now() when it ended. */
  end: number;
}

const frames: FrameRecord[] = [];
const nativeFrame = window.requestAnimationFrame.bind(window);
window.requestAnimationFrame = (callback: FrameRequestCallback) =>
  nativeFrame((time) => {
    const start = performance.now();
    callback(time);
    const canvas = document.querySelector("canvas");
    canvas?.getContext("2d")?.getImageData(0, 0, 1, 1);
    const end = performance.now();
    frames.push({ ms: end - start, end });
  });

function StatusLine() {
  const coords = useWorkspaceStore((state) => state.viewerCoords);
  const side = useWorkspaceStore((state) => state.currentSide);
  const selected = useWorkspaceStore((state) => state.selectedRefDes);
  return (
    <div role="status" className="flex h-7 items-center gap-4 border-t border-border px-3 font-mono text-xs">
      <span data-testid="coords">{coords ? `X: ${coords.x.toFixed(1)} Y: ${coords.y.toFixed(1)}` : "X: - Y: -"}</span>
      <span data-testid="side">{side ?? "none"}</span>
      <span data-testid="selected">{selected.length} selected</span>
    </div>
  );
}

function Page() {
  const viewMode = useWorkspaceStore((state) => state.viewMode);
  return (
    <div className="flex h-screen flex-col">
      <div className="flex h-11 shrink-0 items-center border-b border-border px-3">
        <ViewModeToolbar />
      </div>
      <div className="relative min-h-0 flex-1">{viewMode === "2d" ? <BoardView2d /> : <div className="p-4 text-sm">3D view</div>}</div>
      <StatusLine />
    </div>
  );
}

const hooks = {
  store: useWorkspaceStore,
  frames,
  loadIdf(emnText: string, empText: string, fileName: string) {
    const start = performance.now();
    useWorkspaceStore.getState().setPcbProject(projectFromIdf(emnText, empText, fileName));
    return start;
  },
  /** Builds the project from an IDF pair without showing it; answers the time it took (ms). */
  parseIdf(emnText: string, empText: string, fileName: string) {
    const start = performance.now();
    projectFromIdf(emnText, empText, fileName);
    return performance.now() - start;
  },
  loadSynthetic(componentCount: number, holeCount: number, sourceFormat: "idf" | "odb" = "idf") {
    const project = syntheticProject(componentCount, holeCount, sourceFormat);
    const start = performance.now();
    useWorkspaceStore.getState().setPcbProject(project);
    return start;
  },
};
(window as unknown as { __view2d: typeof hooks }).__view2d = hooks;

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <Page />
  </StrictMode>,
);
