// An action the editor page runs when the menu bar of another page asks for it: the page
// goes to the editor with the action in the navigation's state, and the editor runs its own
// flow for it (the STEP export's dialog), so the action is the same wherever it is started.

export type EditorAction = "exportStepSolid";

const EDITOR_ACTIONS: ReadonlySet<string> = new Set<EditorAction>(["exportStepSolid"]);

/** The navigation state that asks the editor for `action`. */
export function editorActionState(action: EditorAction): { editorAction: EditorAction } {
  return { editorAction: action };
}

/** The action a navigation's state asks the editor for, or null. */
export function editorActionOf(state: unknown): EditorAction | null {
  if (typeof state !== "object" || state === null) return null;
  const action = (state as { editorAction?: unknown }).editorAction;
  return typeof action === "string" && EDITOR_ACTIONS.has(action) ? (action as EditorAction) : null;
}
