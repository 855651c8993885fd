// The messages of the IDF build worker: the two texts go in, the built project (or the
// failure's text) comes out. The worker and the page's thread run the same answer.

import { buildIdfProject, type IdfImportBuild, type IdfImportInput } from "./importProject";

export interface IdfBuildRequest {
  id: number;
  input: IdfImportInput;
}

export type IdfBuildReply = { id: number; ok: true; built: IdfImportBuild } | { id: number; ok: false; error: string };

export function answerIdfBuildRequest(request: IdfBuildRequest): IdfBuildReply {
  try {
    return { id: request.id, ok: true, built: buildIdfProject(request.input) };
  } catch (error) {
    return { id: request.id, ok: false, error: error instanceof Error ? error.message : String(error) };
  }
}
