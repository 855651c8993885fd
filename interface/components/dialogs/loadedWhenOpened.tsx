// Dialogs whose code the first screen does not need: a dialog's chunk is fetched when it is
// first opened, and from then on the dialog stays mounted as if it had always been, so
// closing and opening it again keeps its state.

import { Suspense, createElement, lazy, useState, type ComponentType } from "react";

export interface DialogChunk<Props extends { open: boolean }> {
  /** Renders nothing until the first `open`; then the dialog itself. */
  Dialog: ComponentType<Props>;
}

export function loadedWhenOpened<Props extends { open: boolean }>(
  load: () => Promise<ComponentType<Props>>,
): DialogChunk<Props> {
  const Loaded = lazy(() => load().then((loaded) => ({ default: loaded })));

  function Dialog(props: Props) {
    const [opened, setOpened] = useState(props.open);
    // Set while rendering, so the first open renders the dialog in the same pass.
    if (props.open && !opened) setOpened(true);
    if (!opened && !props.open) return null;
    return <Suspense fallback={null}>{createElement(Loaded as ComponentType<Props>, props)}</Suspense>;
  }

  return { Dialog };
}
