// The project file's text in one call, the plain form the tests, the fuzzer and the save
// benchmark hold the batched writer to, and the batched writer run at once where nothing
// waits for the thread (the fuzzer's readers are synchronous).
import { runAtOnce } from "../../lib/core/pageTurn";
import { OVPROJ_SCHEMA, OVPROJ_VERSION, ovprojTextSteps, type OvprojText } from "../../lib/model/projectFile";
import type { ProjectPayload } from "../../lib/model/types";

/** The file's text: 2-space JSON, keys in file order, no trailing line break. */
export function serializeOvprojDocument(project: ProjectPayload, savedAt: Date): string {
  return JSON.stringify({ schema: OVPROJ_SCHEMA, version: OVPROJ_VERSION, savedAt: savedAt.toISOString(), project }, null, 2);
}

/** `writeOvprojText` at once. */
export function writeOvprojTextAtOnce(project: ProjectPayload, savedAt: Date): OvprojText {
  return runAtOnce(ovprojTextSteps(project, savedAt, true));
}
