// The page side of the desktop host's bridge. The host injects its globals at
// document start into its own top frame; in a plain browser none of them exist
// and every call here rejects.

/** An ended subscription: resolves once the host has dropped the listener. */
export type Unlisten = () => Promise<void>;

/** The internals object that the desktop host injects. */
export interface HostInternals {
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): Promise<Unlisten>;
  windowLabel?: string;
}

/** Claims a transfer by its token: `done(buffer, null)`, or `done(null, reason)`. */
export type TakeTransfer = (token: string, done: (buffer: ArrayBuffer | null, failure: string | null) => void) => void;

/**
 * Hands the pieces' bytes, in order, to the host as one upload: `done(token, null)`, or
 * `done(null, reason)`. The pieces must stay unchanged until `done` is called.
 */
export type GiveTransfer = (
  pieces: readonly (ArrayBuffer | ArrayBufferView)[],
  done: (token: string | null, failure: string | null) => void,
) => void;

declare global {
  interface Window {
    __OSTRAVANE__?: unknown;
    __OSTRAVANE_IPC__?: unknown;
    __OSTRAVANE_INTERNALS__?: HostInternals;
    /** The desktop host's quick road for a byte transfer, where its web view has it. */
    __OSTRAVANE_TAKE_TRANSFER__?: TakeTransfer;
    /** The desktop host's road for the page's large contents, where its web view has it. */
    __OSTRAVANE_GIVE_TRANSFER__?: GiveTransfer;
  }
}

export const HOST_MISSING_MESSAGE = "The desktop host is not available: native commands need the Ostravane window.";

/** The host's event that follows every size change of the main window. */
export const WINDOW_RESIZED_EVENT = "window-resized";

/**
 * The host's event once it has chosen where a download goes: { suggestedName, path }, the
 * path's name free in the Downloads folder (" (1)" when the suggested one was taken).
 */
export const DOWNLOAD_DESTINATION_EVENT = "download-destination";

/**
 * The host's event once a download has ended: { suggestedName, path, failure }, failure null
 * once the file is whole on disk, else the host's words why it was not written.
 */
export const DOWNLOAD_END_EVENT = "download-end";

/** True inside the desktop host. Reads the globals on every call, caches nothing. */
export function isDesktopHost(): boolean {
  if (typeof window === "undefined") return false;
  return (
    window.__OSTRAVANE__ !== undefined ||
    window.__OSTRAVANE_IPC__ !== undefined ||
    window.__OSTRAVANE_INTERNALS__ !== undefined
  );
}

function hostInternals(): HostInternals | null {
  if (typeof window === "undefined") return null;
  const internals = window.__OSTRAVANE_INTERNALS__;
  return internals && typeof internals.invoke === "function" ? internals : null;
}

/**
 * Sends one command with one argument object (an absent one is sent as `{}`)
 * and returns the host's promise unchanged: it resolves with the decoded reply
 * and rejects with the command's error value.
 */
export function hostInvoke<T = unknown>(command: string, args?: Record<string, unknown>): Promise<T> {
  const internals = hostInternals();
  if (!internals) return Promise.reject(new Error(HOST_MISSING_MESSAGE));
  try {
    return internals.invoke(command, args ?? {}) as Promise<T>;
  } catch (error) {
    return Promise.reject(error);
  }
}

/** Subscribes to a host event; resolves with the function that ends the subscription. */
export function listenHostEvent<T = unknown>(event: string, handler: (payload: T) => void): Promise<Unlisten> {
  const internals = hostInternals();
  if (!internals || typeof internals.listen !== "function") return Promise.reject(new Error(HOST_MISSING_MESSAGE));
  try {
    return internals.listen(event, handler as (payload: unknown) => void);
  } catch (error) {
    return Promise.reject(error);
  }
}

/** Size of the main window as the host reports it with `window-resized`. */
export interface WindowSize {
  width: number;
  height: number;
}

/** The window operations of the custom title bar, bound to one window label. */
export interface HostWindow {
  label: string;
  minimize(): Promise<void>;
  toggleMaximize(): Promise<void>;
  close(): Promise<void>;
  startDragging(): Promise<void>;
  isMaximized(): Promise<boolean>;
  onResized(handler: (size: WindowSize) => void): Promise<Unlisten>;
}

/** The window this page is shown in ("main" unless the host names another). */
export function getCurrentWindow(): HostWindow {
  const label = hostInternals()?.windowLabel ?? "main";
  const operation = (name: string) => () => hostInvoke<void>(`plugin:window|${name}`, { label }).then(() => undefined);
  return {
    label,
    minimize: operation("minimize"),
    toggleMaximize: operation("toggle_maximize"),
    close: operation("close"),
    startDragging: operation("start_dragging"),
    isMaximized: () => hostInvoke<unknown>("plugin:window|is_maximized", { label }).then((answer) => answer === true),
    onResized: (handler) => listenHostEvent<WindowSize>(WINDOW_RESIZED_EVENT, handler),
  };
}

