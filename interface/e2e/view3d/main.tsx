// Test page of the 3D board view, used by its browser test and its benchmark only: the
// view (loaded on first show, as in the editor) and its toolbar over the project store,
// with hooks on `window.__view3d` to load projects and to read back what the page did.
// Every animation frame's callback is timed with the GPU work forced out.
import "./view3d.css";
import { StrictMode, Suspense, lazy } from "react";
import { createRoot } from "react-dom/client";
import { Toaster } from "sonner";
import { ViewModeToolbar } from "../../components/editor/ViewModeToolbar";
import { useWorkspaceStore } from "../../lib/model";
import { projectFromIdf } from "../view2d/idfProject";
import { syntheticProject } from "../view2d/syntheticProject";

const BoardView3d = lazy(() => import("../../components/editor/BoardView3d"));

interface FrameRecord {
  ms: number;
  end: number;
}

const frames: FrameRecord[] = [];
const nativeFrame = window.requestAnimationFrame.bind(window);
window.requestAnimationFrame = (callback: FrameRequestCallback) =>
  nativeFrame((time) => {
    const start = performance.now();
    callback(time);
    const canvas = document.querySelector("canvas");
    const gl = canvas?.getContext("webgl2") ?? null;
    gl?.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, new Uint8Array(4));
    const end = performance.now();
    frames.push({ ms: end - start, end });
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
      <Toaster />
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
