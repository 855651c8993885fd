// The diagnostics' words for having nothing to show, a module of its own so that the menu
// bar of every page says them without loading the IDF readers.

export const NO_DIAGNOSTICS_MESSAGE = "No diagnostics available yet. Please import an IDF/ODB file first.";

/** What the diagnostics say of a project opened from its file, which keeps no import diagnostics. */
export function openedProjectDiagnosticsMessage(projectName: string): string {
  return `The project of ${projectName} was opened from its project file, which does not keep the diagnostics of its import. Import ${projectName} again to see them.`;
}
