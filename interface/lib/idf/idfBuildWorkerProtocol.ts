// The messages of the IDF build worker: the two texts go in, the built project (or the
// failure's text) comes out. The worker and the page's thread run the same answer.
//
// A board of a million placements has a million instances and a million placement records:
// copied to the page as one message they would hold the page's thread for seconds while it
// takes them. The worker therefore sends them ahead in pieces, each a message (and a turn of
// the page's thread) of its own, and the reply itself last, without them.

import { rememberBuiltEntries, setOwn, type ComponentInstance } from "../model/types";
import type { EmnPlacementRecord } from "../model/importedSources";
import { buildIdfProject, type IdfImportBuild, type IdfImportInput } from "./importProject";

export interface IdfBuildRequest {
  id: number;
  input: IdfImportInput;
}

export type IdfBuildReply = { id: number; ok: true; built: IdfImportBuild } | { id: number; ok: false; error: string };

/** One piece of a built project's instances or placement records, sent ahead of its reply. */
export type IdfBuildPiece =
  | { id: number; piece: "instances"; entries: [string, ComponentInstance][] }
  | { id: number; piece: "components"; items: EmnPlacementRecord[] };

export type IdfBuildMessage = IdfBuildReply | IdfBuildPiece;

/** Instances or placement records per piece. */
export const IDF_BUILD_PIECE_SIZE = 10000;

export function answerIdfBuildRequest(request: IdfBuildRequest): IdfBuildReply {
  try {
    return { id: request.id, ok: true, built: buildIdfProject(request.input) };
  } catch (error) {
    return { id: request.id, ok: false, error: error instanceof Error ? error.message : String(error) };
  }
}

/**
 * The messages that carry `reply`: the pieces of its instances and placement records, in
 * order, then the reply with neither. A failure is its one message.
 */
export function* idfBuildMessages(reply: IdfBuildReply, pieceSize = IDF_BUILD_PIECE_SIZE): Generator<IdfBuildMessage> {
  if (!reply.ok) {
    yield reply;
    return;
  }
  const { id, built } = reply;
  const entries = Object.entries(built.project.instances);
  for (let start = 0; start < entries.length; start += pieceSize) {
    yield { id, piece: "instances", entries: entries.slice(start, start + pieceSize) };
  }
  const components = built.emn.components;
  for (let start = 0; start < components.length; start += pieceSize) {
    yield { id, piece: "components", items: components.slice(start, start + pieceSize) };
  }
  yield {
    id,
    ok: true,
    built: { ...built, project: { ...built.project, instances: {} }, emn: { ...built.emn, components: [] } },
  };
}

/** Takes the messages of one request in order; answers its whole reply with the last of them. */
export function createIdfBuildReplyJoiner(): (message: IdfBuildMessage) => IdfBuildReply | null {
  const instances: Record<string, ComponentInstance> = {};
  const refs: string[] = [];
  const instanceList: ComponentInstance[] = [];
  const components: EmnPlacementRecord[] = [];
  return (message) => {
    if ("piece" in message) {
      if (message.piece === "instances") {
        for (const [key, instance] of message.entries) {
          // A designator is imported text: "__proto__" is a key like any other.
          if (key === "__proto__") setOwn(instances, key, instance);
          else instances[key] = instance;
          refs.push(key);
          instanceList.push(instance);
        }
      }
      else for (const item of message.items) components.push(item);
      return null;
    }
    if (!message.ok) return message;
    // The worker sends each designator once, so the map holds them in this order.
    rememberBuiltEntries(instances, refs, instanceList);
    const { built } = message;
    return {
      ...message,
      built: { ...built, project: { ...built.project, instances }, emn: { ...built.emn, components } },
    };
  };
}
