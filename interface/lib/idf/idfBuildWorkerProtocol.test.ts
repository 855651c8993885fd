import { describe, expect, it } from "vitest";
import { getOwn, keyedKeys, keyedValues } from "../model/types";
import { answerIdfBuildRequest, createIdfBuildReplyJoiner, idfBuildMessages, type IdfBuildReply } from "./idfBuildWorkerProtocol";
import { WARM_UP_REQUEST } from "./warmUpBoard";

/** The reply as the page takes it: every message a structured copy, joined in order. */
function carried(reply: IdfBuildReply, pieceSize: number): IdfBuildReply | null {
  const join = createIdfBuildReplyJoiner();
  let joined: IdfBuildReply | null = null;
  for (const message of idfBuildMessages(reply, pieceSize)) joined = join(structuredClone(message));
  return joined;
}

describe("WARM_UP_REQUEST", () => {
  it("is a board whose outline, hole, placements and library outline all read", () => {
    const reply = answerIdfBuildRequest(WARM_UP_REQUEST);
    expect(reply.ok).toBe(true);
    if (!reply.ok) return;
    const { built } = reply;
    expect(Object.keys(built.project.instances)).toEqual(["U1", "U2"]);
    expect(built.project.board.drilledHoles).toHaveLength(1);
    expect(built.outlineCount).toBe(1);
    const issues = [...(built.emn.diagnostics ?? []), ...(built.emp?.diagnostics ?? [])];
    expect(issues.filter((issue) => issue.level !== "info")).toEqual([]);
  });
});

describe("createIdfBuildReplyJoiner", () => {
  it("keeps a designator named __proto__ as an instance of its own, across pieces", () => {
    const emnText = WARM_UP_REQUEST.input.emnText.replace("PN-0 U1", "PN-0 __proto__");
    const reply = answerIdfBuildRequest({ id: 3, input: { ...WARM_UP_REQUEST.input, emnText } });
    const joined = carried(reply, 1);
    expect(joined).toEqual(reply);
    if (!joined?.ok) throw new Error("no project");
    const { instances } = joined.built.project;
    expect(Object.keys(instances)).toEqual(["__proto__", "U2"]);
    expect(getOwn(instances, "__proto__")?.partId).toBe(getOwn(reply.ok ? reply.built.project.instances : {}, "__proto__")?.partId);
    expect(Object.getPrototypeOf(instances)).toBe(Object.prototype);
    // The joined map comes with its designators and instances in order, for readers of large boards.
    // A map this small is listed anew by each reading unless its builder handed its lists on.
    expect(keyedKeys(instances)).toBe(keyedKeys(instances));
    expect(keyedValues(instances)).toBe(keyedValues(instances));
    expect(keyedValues(instances)).toEqual(Object.values(instances));
  });
});
