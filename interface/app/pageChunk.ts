// Pages other than the editor live in chunks of their own, fetched once the first page has
// drawn. A page whose chunk is already here renders at once, with no fallback in between, so
// focus and keys stay where they were. One not here yet suspends: the route change runs in
// a transition, so the page on screen stays until the new one can be drawn.

import { createElement, lazy, type ComponentType } from "react";

export interface PageChunk {
  /** The route's element type: the page itself once its chunk is here. */
  Page: ComponentType;
  /** Fetches the chunk once; a failed fetch is tried again on the next call. */
  preload: () => Promise<ComponentType>;
}

/** Chunks whose fetch failed, each with the way to offer it afresh. */
const failedChunks = new Set<() => void>();

/**
 * Lets the pages whose chunk failed be fetched again. Called once a failure has been shown:
 * a page offered afresh at once would fetch, fail and render again in a loop.
 */
export function renewFailedPages(): void {
  for (const renew of failedChunks) renew();
  failedChunks.clear();
}

export function pageChunk(load: () => Promise<ComponentType>): PageChunk {
  let page: ComponentType | null = null;
  let loading: Promise<ComponentType> | null = null;

  const preload = () => {
    loading ??= load().then(
      (loaded) => (page = loaded),
      (error: unknown) => {
        loading = null;
        failedChunks.add(renew);
        throw error;
      },
    );
    return loading;
  };

  // Rendered while the chunk is on its way. A lazy component keeps its failure for good,
  // so a renewed page gets a new one.
  const pendingPage = () => lazy(() => preload().then((loaded) => ({ default: loaded })));
  let pending = pendingPage();
  const renew = () => {
    pending = pendingPage();
  };

  function Page() {
    return createElement(page ?? pending);
  }

  return { Page, preload };
}

type IdleScheduler = (callback: () => void) => void;

const whenIdle: IdleScheduler = (callback) => {
  if (typeof window.requestIdleCallback === "function") window.requestIdleCallback(callback, { timeout: 2000 });
  else window.setTimeout(callback, 200);
};

/** How long to wait for the page's first contentful paint before going on without it. */
const FIRST_PAINT_WAIT_MS = 3000;

// The page may turn idle before its first frame is drawn (a small first script is done
// early). The first contentful paint is awaited where the page reports it: its time is
// when the frame reached the screen, which can come after the next animation frames.
// Elsewhere the second animation frame comes only after a frame has been painted.
function whenFirstPainted(callback: () => void): void {
  const supported = typeof PerformanceObserver === "function" && (PerformanceObserver.supportedEntryTypes ?? []).includes("paint");
  if (!supported) {
    if (typeof window.requestAnimationFrame !== "function") return callback();
    window.requestAnimationFrame(() => window.requestAnimationFrame(callback));
    return;
  }
  let done = false;
  const finish = () => {
    if (done) return;
    done = true;
    observer.disconnect();
    window.clearTimeout(timer);
    callback();
  };
  const observer = new PerformanceObserver((list) => {
    if (list.getEntriesByName("first-contentful-paint").length > 0) finish();
  });
  const timer = window.setTimeout(finish, FIRST_PAINT_WAIT_MS);
  observer.observe({ type: "paint", buffered: true });
}

const whenDrawnAndIdle: IdleScheduler = (callback) => whenFirstPainted(() => whenIdle(callback));

/**
 * Fetches the chunks one after another once the page has drawn and is idle, so none
 * competes with the first page's own work. A chunk that fails here is fetched again when
 * its page opens.
 */
export function preloadWhenIdle(chunks: readonly PageChunk[], schedule: IdleScheduler = whenDrawnAndIdle): void {
  const next = (index: number) => {
    if (index >= chunks.length) return;
    schedule(() => {
      chunks[index].preload().then(
        () => next(index + 1),
        () => next(index + 1),
      );
    });
  };
  next(0);
}
