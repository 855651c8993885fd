// The 2D board view: the open project seen from above on a canvas (outline, holes and every
// component's footprint), coloured by side, power or power density, with pan, zoom, fit,
// focus, click and box selection, a context menu and the picture as PNG.
//
// Props: every one is optional; what is left out is read from, or written to, the project
// store, so `<BoardView2d />` alone is a working view of the open project.
// - `resolvedComponents`: the components to draw ({instance, part}, in instance order);
//   default `selectResolvedComponents(pcbProject)`. The editor passes `selectViewComponents`
//   (the active ones only while its "Show active only" toggle is on); of these the view draws
//   those `isShownIn2d` lets through (visible, on the filtered side), both of lib/model/canvas.
// - `boardOutline`: outline loops; default the project's.
// - `drillHoles`: holes as {x, y, dia}; default `selectDrillHoles(pcbProject)`.
// - `selectedComponent`: the primary selected component (focused by key V); default the
//   store's primary, else its first selected reference designator.
// - `selectedRefDes`: the selection; default the store's.
// - `sideFilter`: "all", "top" or "bottom"; default the store's `currentSide`, else "all".
// - `onComponentSelect(component | null)`: a click (or Escape); default makes it the only
//   selected and primary component in the store, or clears the selection.
// - `onSelectComponents(components, primary | null)`: a box selection; default selects
//   exactly those in the store with the first as primary.
// - `onSelectSamePartNumber(component | null)`, `onActivateSelected()`,
//   `onDeactivateSelected()`, `onHideSelected()`, `onHideOthersSelected()`: the context
//   menu's entries; defaults edit the store's selection or project (copy on write).
// - `className`: classes of the view's frame (it fills its parent by default).
// Always written to the store: `viewerCoords` (pointer position in board millimetres while
// the pointer is over the canvas, null otherwise and after removal).
import * as ContextMenu from "@radix-ui/react-context-menu";
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import type { MouseEvent as ReactMouseEvent, PointerEvent as ReactPointerEvent } from "react";
import { errorText, isDesktopHost, pickPngSavePath, writeBinaryFile } from "../../lib/bridge";
import {
  selectBoardOutline,
  selectDrillHoles,
  selectResolvedComponents,
  type BoardOutlinePoint,
  type DrillHolePoint,
  type ResolvedComponent,
  type SideFilter,
} from "../../lib/model";
import { useWorkspaceStore } from "../workspaceStore";
import {
  BUTTON_ZOOM_STEP,
  INITIAL_VIEW,
  PREVIEW_FILE_NAME,
  PixelLayer,
  SpriteStore,
  buildFootprint,
  buildScene,
  clampView,
  drawBoard,
  effectiveRange,
  fitView,
  focusView,
  hideInstances,
  hideOtherInstances,
  isBoxDrag,
  panBy,
  pickAtScreen,
  readLastSaveDir,
  rememberSaveDir,
  sceneFills,
  sceneFitBox,
  scenePowerStats,
  screenToWorld,
  selectByBox,
  selectSamePartNumber,
  setActiveFlag,
  wheelZoom,
  zoomAtCentre,
  type ColorMode,
  type ScreenDrag,
  type ScreenSize,
  type ValueRange,
  type ViewState,
} from "../../lib/view2d";
import { cx } from "../shell/cx";
import { ColorModeMenu } from "./ColorModeMenu";
import { HeatLegend } from "./HeatLegend";
import { ZoomControls } from "./ZoomControls";
import { isViewKeyEvent } from "./viewKeys";
import { downloadBlob } from "../shell/download";
import { noticeFailure } from "../shell/failureNotice";

export interface BoardView2dProps {
  resolvedComponents?: readonly ResolvedComponent[];
  boardOutline?: readonly (readonly BoardOutlinePoint[])[];
  drillHoles?: readonly DrillHolePoint[];
  selectedComponent?: ResolvedComponent | null;
  selectedRefDes?: readonly string[];
  sideFilter?: SideFilter;
  onComponentSelect?: (component: ResolvedComponent | null) => void;
  onSelectComponents?: (components: ResolvedComponent[], primary: ResolvedComponent | null) => void;
  onSelectSamePartNumber?: (component: ResolvedComponent | null) => void;
  onActivateSelected?: () => void;
  onDeactivateSelected?: () => void;
  onHideSelected?: () => void;
  onHideOthersSelected?: () => void;
  className?: string;
}

interface MenuState {
  picked: ResolvedComponent | null;
  hasSelection: boolean;
}

const MIDDLE_BUTTON = 1;
const SETTLE_REDRAW_MS = 120;
const LEFT_BUTTON = 0;
const NO_COMPONENTS: readonly ResolvedComponent[] = [];

function browserStorage(): Storage | null {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

/** The canvas on a white ground as PNG, or null when it cannot be encoded. */
function canvasToPng(source: HTMLCanvasElement): Promise<Blob | null> {
  return new Promise((resolve) => {
    try {
      const picture = document.createElement("canvas");
      picture.width = source.width;
      picture.height = source.height;
      const context = picture.getContext("2d");
      if (!context) return resolve(null);
      context.fillStyle = "#ffffff";
      context.fillRect(0, 0, picture.width, picture.height);
      context.drawImage(source, 0, 0);
      picture.toBlob((blob) => resolve(blob), "image/png");
    } catch {
      resolve(null);
    }
  });
}

export function BoardView2d(props: BoardView2dProps) {
  const project = useWorkspaceStore((state) => state.pcbProject);
  const storeSelected = useWorkspaceStore((state) => state.selectedRefDes);
  const storePrimary = useWorkspaceStore((state) => state.primaryRefDes);
  const storeSide = useWorkspaceStore((state) => state.currentSide);
  const setViewerCoords = useWorkspaceStore((state) => state.setViewerCoords);

  // The editor hands its own list in: the store's is resolved only when none is given.
  const ownComponents = props.resolvedComponents === undefined;
  const storeComponents = useMemo(() => (ownComponents ? selectResolvedComponents(project) : NO_COMPONENTS), [project, ownComponents]);
  const storeHoles = useMemo(() => selectDrillHoles(project), [project]);
  const components = props.resolvedComponents ?? storeComponents;
  const outline = props.boardOutline ?? selectBoardOutline(project);
  const holes = props.drillHoles ?? storeHoles;
  const selectedRefDes = props.selectedRefDes ?? storeSelected;
  const sideFilter: SideFilter = props.sideFilter ?? storeSide ?? "all";
  const sourceFormat = project?.metadata.sourceFormat;

  const scene = useMemo(() => buildScene(components, sourceFormat), [components, sourceFormat]);
  const selectedSet = useMemo(() => new Set(selectedRefDes), [selectedRefDes]);
  const selectedComponent = useMemo(() => {
    if (props.selectedComponent !== undefined) return props.selectedComponent;
    const wanted = storePrimary ?? storeSelected[0] ?? null;
    if (wanted === null) return null;
    return components.find((component) => component.instance.refDes === wanted) ?? null;
  }, [props.selectedComponent, storePrimary, storeSelected, components]);

  const [colorMode, setColorMode] = useState<ColorMode>("side");
  const [powerOverride, setPowerOverride] = useState<ValueRange | null>(null);
  const [densityOverride, setDensityOverride] = useState<ValueRange | null>(null);
  const stats = useMemo(() => scenePowerStats(scene, sideFilter), [scene, sideFilter]);
  const range = useMemo(
    () => (colorMode === "powerDensity" ? effectiveRange(stats.density, densityOverride) : effectiveRange(stats.power, powerOverride)),
    [colorMode, stats, powerOverride, densityOverride],
  );
  const fills = useMemo(() => sceneFills(scene, colorMode, range), [scene, colorMode, range]);

  const containerRef = useRef<HTMLDivElement>(null);
  const canvasRef = useRef<HTMLCanvasElement>(null);
  const viewRef = useRef<ViewState>(INITIAL_VIEW);
  const sizeRef = useRef<ScreenSize>({ width: 0, height: 0 });
  const frameRef = useRef<number | null>(null);
  const fitPendingRef = useRef(false);
  const spritesRef = useRef<SpriteStore | null>(null);
  if (spritesRef.current === null) spritesRef.current = new SpriteStore();
  const pixelsRef = useRef<PixelLayer | null | undefined>(undefined);
  if (pixelsRef.current === undefined) pixelsRef.current = PixelLayer.create();

  // The latest drawing inputs, read by the frame callback.
  const drawInputRef = useRef({ scene, outline, holes, sideFilter, fills, selectedSet });
  drawInputRef.current = { scene, outline, holes, sideFilter, fills, selectedSet };

  // A zoom step on a board whose full redraw is slow may show the last full picture scaled;
  // the full redraw follows once the view has rested this long.
  const settleTimerRef = useRef<ReturnType<typeof setTimeout> | null>(null);
  const drawNow = useCallback((exact = false) => {
    frameRef.current = null;
    const canvas = canvasRef.current;
    const context = canvas?.getContext("2d");
    if (!canvas || !context) return;
    const input = drawInputRef.current;
    if (settleTimerRef.current !== null) {
      clearTimeout(settleTimerRef.current);
      settleTimerRef.current = null;
    }
    const stats = drawBoard(context, {
      scene: input.scene,
      outline: input.outline,
      holes: input.holes,
      view: viewRef.current,
      size: sizeRef.current,
      sideFilter: input.sideFilter,
      fills: input.fills,
      selected: input.selectedSet,
      sprites: spritesRef.current!,
      pixels: pixelsRef.current,
      allowScaledLayer: !exact,
    });
    if (stats.scaled) {
      settleTimerRef.current = setTimeout(() => {
        settleTimerRef.current = null;
        if (frameRef.current !== null) cancelAnimationFrame(frameRef.current);
        frameRef.current = requestAnimationFrame(() => drawNow(true));
      }, SETTLE_REDRAW_MS);
    }
  }, []);

  const scheduleDraw = useCallback(() => {
    if (frameRef.current === null) frameRef.current = requestAnimationFrame(() => drawNow());
  }, [drawNow]);

  /** Every view change: computed from the latest requested view, clamped, drawn once per frame. */
  const updateView = useCallback(
    (change: (view: ViewState, size: ScreenSize) => ViewState) => {
      viewRef.current = clampView(change(viewRef.current, sizeRef.current));
      scheduleDraw();
    },
    [scheduleDraw],
  );

  const fit = useCallback(() => {
    const size = sizeRef.current;
    if (size.width <= 0 || size.height <= 0) {
      fitPendingRef.current = true;
      return;
    }
    fitPendingRef.current = false;
    updateView(() => fitView(sceneFitBox(drawInputRef.current.outline, drawInputRef.current.scene), size));
  }, [updateView]);

  const selectedRef = useRef(selectedComponent);
  selectedRef.current = selectedComponent;
  const focusSelected = useCallback(() => {
    const selected = selectedRef.current;
    if (!selected) return;
    const footprint = drawInputRef.current.scene.footprints.get(selected.instance.partId) ?? buildFootprint(selected.part);
    updateView((_, size) => focusView(footprint.box, selected.instance.x, selected.instance.y, size));
  }, [updateView]);

  // New bitmaps for a new component list; then refit whenever outline or components arrive.
  useEffect(() => {
    spritesRef.current?.clear();
    pixelsRef.current?.clear();
  }, [scene]);
  useEffect(() => {
    if (components.length > 0 || outline.length > 0) fit();
  }, [components, outline, fit]);

  // Any change of what is drawn redraws.
  useEffect(() => {
    scheduleDraw();
  }, [scene, outline, holes, sideFilter, fills, selectedSet, scheduleDraw]);

  // Canvas bitmap at the container's CSS-pixel size.
  useEffect(() => {
    const container = containerRef.current;
    const canvas = canvasRef.current;
    if (!container || !canvas) return;
    const resize = () => {
      const width = Math.max(0, Math.floor(container.clientWidth));
      const height = Math.max(0, Math.floor(container.clientHeight));
      if (width === sizeRef.current.width && height === sizeRef.current.height) return;
      sizeRef.current = { width, height };
      canvas.width = width;
      canvas.height = height;
      if (fitPendingRef.current) fit();
      // A resized canvas is blank at once: draw in this task rather than a frame later.
      if (frameRef.current !== null) cancelAnimationFrame(frameRef.current);
      drawNow();
    };
    resize();
    const observer = new ResizeObserver(resize);
    observer.observe(container);
    return () => observer.disconnect();
  }, [fit, drawNow]);

  // Wheel zoom about the pointer; the page must not scroll, so the listener is not passive.
  useEffect(() => {
    const canvas = canvasRef.current;
    if (!canvas) return;
    const onWheel = (event: WheelEvent) => {
      event.preventDefault();
      const rect = canvas.getBoundingClientRect();
      const sx = event.clientX - rect.left;
      const sy = event.clientY - rect.top;
      updateView((view, size) => wheelZoom(view, size, event.deltaY, sx, sy));
    };
    canvas.addEventListener("wheel", onWheel, { passive: false });
    return () => canvas.removeEventListener("wheel", onWheel);
  }, [updateView]);

  // Selection callbacks: the page's when given, else the store's.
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
  const onSelectComponents = props.onSelectComponents;
  const selectMany = useCallback(
    (taken: ResolvedComponent[]) => {
      const primary = taken[0] ?? null;
      if (onSelectComponents) return onSelectComponents(taken, primary);
      if (props.onComponentSelect) return props.onComponentSelect(primary);
      const store = useWorkspaceStore.getState();
      store.setSelectedRefDes(taken.map((component) => component.instance.refDes));
      store.setPrimaryRefDes(primary ? primary.instance.refDes : null);
    },
    [onSelectComponents, props.onComponentSelect],
  );

  // Keys on the whole window while the view is shown.
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (!isViewKeyEvent(event)) return;
      const key = event.key.length === 1 ? event.key.toLowerCase() : event.key;
      if (key === "v") focusSelected();
      else if (key === "f") fit();
      else if (key === "Escape") selectOne(null);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [focusSelected, fit, selectOne]);

  // Removal: no frame left pending and no stale cursor readout.
  useEffect(
    () => () => {
      if (frameRef.current !== null) cancelAnimationFrame(frameRef.current);
      frameRef.current = null;
      if (settleTimerRef.current !== null) clearTimeout(settleTimerRef.current);
      settleTimerRef.current = null;
      useWorkspaceStore.getState().setViewerCoords(null);
    },
    [],
  );

  // Pointer: middle button pans, left button clicks or boxes.
  const [panning, setPanning] = useState(false);
  const panRef = useRef<{ x: number; y: number } | null>(null);
  const boxStartRef = useRef<{ x: number; y: number } | null>(null);
  const [boxRect, setBoxRect] = useState<ScreenDrag | null>(null);

  const localPoint = (event: ReactPointerEvent | ReactMouseEvent) => {
    const rect = event.currentTarget.getBoundingClientRect();
    return { x: event.clientX - rect.left, y: event.clientY - rect.top };
  };

  const toComponent = (index: number | undefined): ResolvedComponent | null =>
    index === undefined ? null : (components[index] ?? null);

  const handlePointerDown = (event: ReactPointerEvent<HTMLCanvasElement>) => {
    const point = localPoint(event);
    if (event.button === MIDDLE_BUTTON) {
      event.preventDefault();
      panRef.current = point;
      setPanning(true);
    } else if (event.button === LEFT_BUTTON) {
      boxStartRef.current = point;
    }
  };

  const handlePointerMove = (event: ReactPointerEvent<HTMLCanvasElement>) => {
    const point = localPoint(event);
    setViewerCoords(screenToWorld(viewRef.current, sizeRef.current, point.x, point.y));
    const last = panRef.current;
    if (last) {
      panRef.current = point;
      updateView((view) => panBy(view, point.x - last.x, point.y - last.y));
    }
    const start = boxStartRef.current;
    if (start) {
      const drag = { startX: start.x, startY: start.y, endX: point.x, endY: point.y };
      setBoxRect(isBoxDrag(drag) ? drag : null);
    }
  };

  const endPan = () => {
    panRef.current = null;
    setPanning(false);
  };

  const handlePointerUp = (event: ReactPointerEvent<HTMLCanvasElement>) => {
    if (event.button === MIDDLE_BUTTON) {
      endPan();
      return;
    }
    if (event.button !== LEFT_BUTTON) return;
    const start = boxStartRef.current;
    boxStartRef.current = null;
    setBoxRect(null);
    if (!start) return;
    const point = localPoint(event);
    const drag = { startX: start.x, startY: start.y, endX: point.x, endY: point.y };
    const input = drawInputRef.current;
    if (isBoxDrag(drag)) {
      const taken = selectByBox(input.scene, input.sideFilter, viewRef.current, sizeRef.current, drag);
      selectMany(taken.map((item) => components[item.index]));
    } else {
      const item = pickAtScreen(input.scene, input.sideFilter, viewRef.current, sizeRef.current, point.x, point.y);
      selectOne(toComponent(item?.index));
    }
  };

  const handlePointerLeave = () => {
    setViewerCoords(null);
    endPan();
    boxStartRef.current = null;
    setBoxRect(null);
  };

  // Context menu: picks under the pointer; Radix opens the menu at the pointer.
  const [menu, setMenu] = useState<MenuState>({ picked: null, hasSelection: false });
  const handleContextMenu = (event: ReactMouseEvent<HTMLCanvasElement>) => {
    const point = localPoint(event);
    const input = drawInputRef.current;
    const item = pickAtScreen(input.scene, input.sideFilter, viewRef.current, sizeRef.current, point.x, point.y);
    setMenu({ picked: toComponent(item?.index), hasSelection: selectedRefDes.length > 0 });
  };

  const editProject = (edit: (refDes: readonly string[]) => void) => () => edit(useWorkspaceStore.getState().selectedRefDes);
  const storeEdit = (change: typeof hideInstances) =>
    editProject((refDes) => {
      const store = useWorkspaceStore.getState();
      if (!store.pcbProject) return;
      const next = change(store.pcbProject, refDes);
      if (next !== store.pcbProject) store.setPcbProject(next);
    });

  const runSamePartNumber = () => {
    if (props.onSelectSamePartNumber) return props.onSelectSamePartNumber(menu.picked);
    const store = useWorkspaceStore.getState();
    if (!store.pcbProject) return;
    const change = selectSamePartNumber(store.pcbProject, menu.picked?.instance.refDes ?? null, store.selectedRefDes, store.primaryRefDes);
    store.setSelectedRefDes(change.selectedRefDes);
    store.setPrimaryRefDes(change.primaryRefDes);
  };
  const runActivate = props.onActivateSelected ?? storeEdit((project, refDes) => setActiveFlag(project, refDes, true));
  const runDeactivate = props.onDeactivateSelected ?? storeEdit((project, refDes) => setActiveFlag(project, refDes, false));
  const runHide = props.onHideSelected ?? storeEdit(hideInstances);
  const runHideOthers = props.onHideOthersSelected ?? storeEdit(hideOtherInstances);

  const saveImage = async () => {
    const canvas = canvasRef.current;
    if (!canvas) return;
    drawNow(true);
    const png = await canvasToPng(canvas);
    if (!png) return;
    if (isDesktopHost()) {
      try {
        const storage = browserStorage();
        const path = await pickPngSavePath(PREVIEW_FILE_NAME, readLastSaveDir(storage));
        if (!path) return;
        await writeBinaryFile(path, new Uint8Array(await png.arrayBuffer()));
        rememberSaveDir(storage, path);
        return;
      } catch (error) {
        console.error("Failed to save image via dialog:", error);
      }
    }
    await downloadBlob(png, PREVIEW_FILE_NAME).catch((error: unknown) => noticeFailure("Image download failed", errorText(error)));
  };

  const copyImage = async () => {
    const canvas = canvasRef.current;
    if (!canvas) return;
    drawNow(true);
    const png = await canvasToPng(canvas);
    if (!png) return;
    try {
      await navigator.clipboard.write([new ClipboardItem({ "image/png": png })]);
    } catch (error) {
      console.error("Failed to copy image:", error);
    }
  };

  const handleModeChange = (mode: ColorMode) => setColorMode(mode);
  const handleRangeChange = (next: ValueRange) => (colorMode === "powerDensity" ? setDensityOverride(next) : setPowerOverride(next));

  const item =
    "flex cursor-default items-center rounded-sm px-2 py-1.5 outline-none select-none data-[disabled]:pointer-events-none data-[disabled]:opacity-50 data-[highlighted]:bg-accent data-[highlighted]:text-accent-foreground";
  const box = boxRect
    ? {
        left: Math.min(boxRect.startX, boxRect.endX),
        top: Math.min(boxRect.startY, boxRect.endY),
        width: Math.abs(boxRect.endX - boxRect.startX),
        height: Math.abs(boxRect.endY - boxRect.startY),
      }
    : null;

  return (
    <div ref={containerRef} className={cx("relative h-full w-full overflow-hidden bg-white", props.className)} data-testid="board-view-2d">
      <ContextMenu.Root>
        <ContextMenu.Trigger asChild>
          <canvas
            ref={canvasRef}
            aria-label="2D board view"
            className="absolute inset-0 block"
            style={{ cursor: panning ? "grabbing" : "crosshair", touchAction: "none" }}
            onPointerDown={handlePointerDown}
            onPointerMove={handlePointerMove}
            onPointerUp={handlePointerUp}
            onPointerLeave={handlePointerLeave}
            onAuxClick={(event) => {
              if (event.button === MIDDLE_BUTTON) event.preventDefault();
            }}
            onContextMenu={handleContextMenu}
          />
        </ContextMenu.Trigger>
        <ContextMenu.Portal>
          <ContextMenu.Content className="z-50 min-w-[190px] rounded-md border border-border bg-popover p-1 text-sm text-popover-foreground shadow-md">
            <ContextMenu.Item className={item} disabled={!menu.hasSelection} onSelect={runSamePartNumber}>
              Select Same PN
            </ContextMenu.Item>
            <ContextMenu.Item className={item} disabled={!menu.hasSelection} onSelect={runActivate}>
              Activate Selected
            </ContextMenu.Item>
            <ContextMenu.Item className={item} disabled={!menu.hasSelection} onSelect={runDeactivate}>
              Deactivate Selected
            </ContextMenu.Item>
            <ContextMenu.Item className={item} disabled={!menu.hasSelection} onSelect={runHide}>
              Hide
            </ContextMenu.Item>
            <ContextMenu.Item className={item} disabled={!menu.hasSelection} onSelect={runHideOthers}>
              Hide others
            </ContextMenu.Item>
            <ContextMenu.Separator className="-mx-1 my-1 h-px bg-border" />
            <ContextMenu.Item className={item} onSelect={() => void saveImage()}>
              Save image as
            </ContextMenu.Item>
            <ContextMenu.Item className={item} onSelect={() => void copyImage()}>
              Copy image
            </ContextMenu.Item>
          </ContextMenu.Content>
        </ContextMenu.Portal>
      </ContextMenu.Root>
      {box && (
        <div
          aria-hidden="true"
          className="pointer-events-none absolute border border-[#22c55e] bg-[#22c55e]/10"
          style={{ left: box.left, top: box.top, width: box.width, height: box.height }}
        />
      )}
      {colorMode !== "side" && (
        <HeatLegend
          mode={colorMode}
          range={range}
          count={colorMode === "power" ? stats.power.count : stats.density.count}
          onRangeChange={handleRangeChange}
        />
      )}
      <ColorModeMenu mode={colorMode} onModeChange={handleModeChange} />
      <ZoomControls
        onZoomIn={() => updateView((view) => zoomAtCentre(view, BUTTON_ZOOM_STEP))}
        onZoomOut={() => updateView((view) => zoomAtCentre(view, 1 / BUTTON_ZOOM_STEP))}
        onFit={fit}
      />
    </div>
  );
}
