// The interface's readers of outside input, each as one function of the file's text, for
// the fuzzer. Each adapter runs the reader as the program does (the IDF import builds the
// project; an opened project file is normalised and signed) and returns what it gave.

import { buildIdfProject } from "../lib/idf/importProject";
import { normalizePcbProject } from "../lib/model/normalize";
import { projectSignature, readOvprojText } from "../lib/model/projectFile";

const SMALL_BOARD = `.HEADER
BOARD_FILE 3.0 "fuzz" 2024/01/01.12:00:00 1
board MM
.END_HEADER
.BOARD_OUTLINE UNOWNED
1.6
0 0 0 0
0 10 0 0
0 10 5 0
0 0 5 0
.END_BOARD_OUTLINE
.PLACEMENT
PKG PN U1
1 1 0 0 TOP PLACED
.END_PLACEMENT
`;

export function idfBoard(text: string): unknown {
  return buildIdfProject({ emnText: text, emnFileName: "fuzz.emn", empText: null });
}

export function idfLibrary(text: string): unknown {
  return buildIdfProject({ emnText: SMALL_BOARD, emnFileName: "fuzz.emn", empText: text });
}

export function projectFile(text: string): unknown {
  const reading = readOvprojText(text);
  if (!reading.ok) return reading;
  const project = normalizePcbProject(reading.document.project);
  return { project, signature: projectSignature(project) };
}
