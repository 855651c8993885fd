import { beforeEach, describe, expect, it } from "vitest";
import { INITIAL_WORKSPACE_STATE, useWorkspaceStore } from "./store";
import { createEmptyProject } from "./types";

beforeEach(() => {
  useWorkspaceStore.setState({ ...INITIAL_WORKSPACE_STATE, selectedRefDes: [] });
});

describe("setPcbProject", () => {
  it("normalises and keeps identity on a second set", () => {
    const { setPcbProject } = useWorkspaceStore.getState();
    setPcbProject(createEmptyProject());
    const first = useWorkspaceStore.getState().pcbProject;
    setPcbProject(first);
    expect(useWorkspaceStore.getState().pcbProject).toBe(first);
  });
});
