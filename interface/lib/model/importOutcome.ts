// What an import read, as the user is told it: a file with nothing of a board in it is no
// board (it never replaces the open project), and an import whose reader met errors says so
// in its notice instead of only in the diagnostics. Both importers (IDF, ODB++) ask here.

/** What an import found: the board's outline loops and how many placements it read. */
export interface ImportedBoardContent {
  outlineLoops: readonly (readonly unknown[])[];
  placementCount: number;
}

/**
 * Why an import found no board, or null when it found one: an outline with at least one
 * point, or at least one placement. `source` names what was read ("The board file").
 */
export function noBoardReason(content: ImportedBoardContent, source: string): string | null {
  if (content.placementCount > 0 || content.outlineLoops.some((loop) => loop.length > 0)) return null;
  return `${source} holds no board outline and no component placement, so there is no board to import. The open project stays as it was.`;
}

/** The notice of an import that completed with errors in its diagnostics; null without any. */
export function importErrorsNotice(fileName: string, errorCount: number): { title: string; description: string } | null {
  if (!(errorCount > 0)) return null;
  return {
    title: `${fileName} imported with ${errorCount} error${errorCount === 1 ? "" : "s"}`,
    description: "The board may be incomplete: see Tool > Diagnostics for each error and its line.",
  };
}
