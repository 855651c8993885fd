// Whether a key press on the window is meant for a board view: not typed into a field, not
// already handled (a dialog closing on Escape marks it so), and not while a dialog or a menu
// is open, whose own keys they are.
const OPEN_LAYER_SELECTOR = [
  '[role="dialog"]',
  '[role="alertdialog"]',
  '[role="menu"]',
  '[role="listbox"]',
].join(",");

function isEditableTarget(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  const tag = target.tagName;
  return tag === "INPUT" || tag === "TEXTAREA" || tag === "SELECT" || target.isContentEditable;
}

/** Whether a dialog, menu or list box is on screen in the document. */
export function isOverlayOpen(doc: Document = document): boolean {
  return doc.querySelector(OPEN_LAYER_SELECTOR) !== null;
}

export function isViewKeyEvent(event: KeyboardEvent): boolean {
  if (event.defaultPrevented || event.ctrlKey || event.metaKey || event.altKey) return false;
  if (isEditableTarget(event.target)) return false;
  return !isOverlayOpen();
}
