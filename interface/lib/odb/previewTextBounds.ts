// The bounds of the texts an ODB++ preview hands the page: a component's codes (designator,
// part number, package, footprint) at a code's bound and without a control character, as
// every code is held, its description and the stackup's free texts at a text's. An archive
// holding one over is refused, naming it, before the page builds anything from it; the texts
// the diagnostics quote (a line, a message) are cut instead, as they are shown, never stored.

import { firstTextBoundProblem, MAX_CODE_CHARACTERS, MAX_TEXT_CHARACTERS, shownTextStart, shownVisibleText } from "../core/textBounds";
import type { ImportIssue } from "../import/issues";
import type { OdbPreviewResult } from "./previewTypes";

/** Why the preview's texts cannot go to the page: the first over its bound, said where; null when all fit. */
export function previewTextProblem(preview: OdbPreviewResult): string | null {
  for (const component of preview.components) {
    const problem = firstTextBoundProblem(`Component ${shownVisibleText(component.refDes)}`, [
      ["Reference designator", component.refDes, MAX_CODE_CHARACTERS],
      ["Part number", component.partNumber, MAX_CODE_CHARACTERS],
      ["Package", component.packageType, MAX_CODE_CHARACTERS],
      ["Footprint", component.footprint, MAX_CODE_CHARACTERS],
      ["Description", component.description, MAX_TEXT_CHARACTERS],
    ]);
    if (problem !== null) return problem;
  }
  const layers = preview.stackup?.layers ?? [];
  for (let index = 0; index < layers.length; index += 1) {
    const layer = layers[index];
    const problem = firstTextBoundProblem(`Stackup layer ${index + 1}`, [
      ["Name", layer.name, MAX_CODE_CHARACTERS],
      ["Material", layer.material, MAX_CODE_CHARACTERS],
      ["Source line", layer.raw, MAX_TEXT_CHARACTERS],
    ]);
    if (problem !== null) return problem;
  }
  for (const [index, warning] of (preview.stackup?.warnings ?? []).entries()) {
    const problem = firstTextBoundProblem(`Stackup warning ${index + 1}`, [["Text", warning, MAX_TEXT_CHARACTERS]]);
    if (problem !== null) return problem;
  }
  for (const [index, hole] of preview.drilledHoles.entries()) {
    const problem = firstTextBoundProblem(`Drill hole ${index + 1}`, [
      ["Association", hole.assoc, MAX_CODE_CHARACTERS],
      ["Type", hole.type, MAX_CODE_CHARACTERS],
      ["Owner", hole.owner, MAX_CODE_CHARACTERS],
    ]);
    if (problem !== null) return problem;
  }
  return firstTextBoundProblem("The product", [
    ["Step name", preview.debug.sourceStep, MAX_CODE_CHARACTERS],
    ["Source program", preview.debug.sourceApp, MAX_TEXT_CHARACTERS],
  ]);
}

/** An issue whose message or quoted line is longer than any text may be, cut at that bound as it is shown. */
export function withShownIssueTexts(issue: ImportIssue): ImportIssue {
  const cut = (text: string) => shownTextStart(text, MAX_TEXT_CHARACTERS);
  if (issue.message.length <= MAX_TEXT_CHARACTERS && (issue.line === undefined || issue.line.length <= MAX_TEXT_CHARACTERS)) return issue;
  return { ...issue, message: cut(issue.message), ...(issue.line === undefined ? {} : { line: cut(issue.line) }) };
}
