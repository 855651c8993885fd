import { describe, expect, it } from "vitest";
import { handleOdbPreviewMessage, type OdbPreviewWorkerReply, type PreviewParser } from "./previewWorkerProtocol";
import type { OdbPreviewResult } from "./previewTypes";

const file = new File(["x"], "job.zip");
const RESULT = { count: 0 } as OdbPreviewResult;

describe("handleOdbPreviewMessage", () => {
  it("posts every stage, then the result, each with the request's id; the mode defaults to raw", async () => {
    const replies: OdbPreviewWorkerReply[] = [];
    let mode: unknown;
    const parse: PreviewParser = async (_file, options) => {
      mode = options.rotationMode;
      options.onStage?.("a", "A", 1);
      options.onStage?.("b", "B", 2);
      return RESULT;
    };
    await handleOdbPreviewMessage({ type: "PARSE_ODB_PREVIEW", id: 7, file }, (reply) => replies.push(reply), parse);
    expect(replies).toEqual([
      { type: "ODB_PREVIEW_STAGE", id: 7, stage: "a", message: "A", progress: 1 },
      { type: "ODB_PREVIEW_STAGE", id: 7, stage: "b", message: "B", progress: 2 },
      { type: "ODB_PREVIEW_DONE", id: 7, data: RESULT },
    ]);
    expect(mode).toBe("raw");
  });

  it.each([
    ["an error's message", new Error("Unsupported archive format: job.rar"), "Unsupported archive format: job.rar"],
    ["a thrown value as text", "plain failure", "plain failure"],
  ])("answers a failure with %s", async (_name, thrown, text) => {
    const replies: OdbPreviewWorkerReply[] = [];
    await handleOdbPreviewMessage({ type: "PARSE_ODB_PREVIEW", id: 2, file, rotationMode: "cw" }, (reply) => replies.push(reply), () => Promise.reject(thrown));
    expect(replies).toEqual([{ type: "ODB_PREVIEW_ERROR", id: 2, error: text }]);
  });

  it("ignores messages of other types", async () => {
    const replies: OdbPreviewWorkerReply[] = [];
    for (const data of [null, "PARSE_ODB_PREVIEW", { type: "OTHER" }]) await handleOdbPreviewMessage(data, (reply) => replies.push(reply));
    expect(replies).toEqual([]);
  });
});
