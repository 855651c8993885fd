// @vitest-environment jsdom
import { act, cleanup, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { partRecordRow } from "../../testSupport/matching/testFixtures";
import type { ProjectPayload } from "../../lib/model";
import { INITIAL_WORKSPACE_STATE, useWorkspaceStore } from "../../components/workspaceStore";
import { testInstance, testPart, testProject } from "../../testSupport/model/testProjects";
import { useComponentPanel } from "./useComponentPanel";

function project(): ProjectPayload {
  const base = testProject();
  return {
    ...base,
    parts: { ...base.parts, "U1::QFN": testPart("U1", { description: "MCU", rjbKPerW: 4 }) },
    instances: {
      ...base.instances,
      R2: testInstance("R2", "R0603::RES", { active: false, powerDissipationW: 0.1 }),
      U1: testInstance("U1", "U1::QFN", { powerDissipationW: 1.5 }),
    },
  };
}

/** A library host holding one record of U1 with an Rja the editor does not show. */
function installLibrary() {
  const upserts: unknown[] = [];
  const invoke = vi.fn(async (command: string, args: Record<string, unknown>) => {
    if (command === "db_batch_get_parts") return [partRecordRow({ id: 3, partNumber: "U1", rja: 31, description: "old" })];
    if (command === "db_upsert_part") {
      upserts.push(args.part);
      return partRecordRow({ id: 3, ...(args.part as object) });
    }
    return [];
  });
  vi.stubGlobal("__OSTRAVANE_INTERNALS__", { invoke, windowLabel: "main", listen: vi.fn(async () => async () => {}) });
  return { invoke, upserts };
}

beforeEach(() => {
  useWorkspaceStore.setState({ ...INITIAL_WORKSPACE_STATE, selectedRefDes: [] });
  useWorkspaceStore.getState().setPcbProject(project());
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

describe("useComponentPanel", () => {
  it("selects a list with its primary, dropping repeats, and one designator alone", () => {
    const { result } = renderHook(() => useComponentPanel());
    act(() => result.current.panelProps.onSelectRefDesList?.(["R2", "U1", "R2"], "U1"));
    expect(useWorkspaceStore.getState()).toMatchObject({ selectedRefDes: ["R2", "U1"], primaryRefDes: "U1" });
    expect(result.current.panelProps.hasMultipleParts).toBe(true);
    expect(result.current.panelProps.selectedPart?.partNumber).toBe("U1");
    act(() => result.current.panelProps.onSelectRefDesList?.(["R3"], null));
    expect(useWorkspaceStore.getState()).toMatchObject({ selectedRefDes: ["R3"], primaryRefDes: "R3" });
    act(() => result.current.panelProps.onSelectRefDes?.(null));
    expect(useWorkspaceStore.getState()).toMatchObject({ selectedRefDes: [], primaryRefDes: null });
  });

  it("hands the views only active components while the switch is on", () => {
    const { result } = renderHook(() => useComponentPanel());
    expect(result.current.shownComponents.map((c) => c.instance.refDes)).toEqual(["R1", "R2", "R3", "U1"]);
    act(() => result.current.panelProps.onShowActiveOnlyChange?.(true));
    expect(result.current.shownComponents.map((c) => c.instance.refDes)).toEqual(["R1", "R3", "U1"]);
    expect(result.current.panelProps.components).toHaveLength(4);
  });

  it("replaces the project only when an update changes something", () => {
    const { result } = renderHook(() => useComponentPanel());
    const before = useWorkspaceStore.getState().pcbProject;
    act(() => result.current.panelProps.onUpdateInstances(["R1"], { active: true }));
    expect(useWorkspaceStore.getState().pcbProject).toBe(before);
    act(() => result.current.panelProps.onUpdateInstances(["R1", "R2"], { powerDissipationW: 2 }));
    const after = useWorkspaceStore.getState().pcbProject!;
    expect([after.instances.R1.powerDissipationW, after.instances.R2.powerDissipationW]).toEqual([2, 2]);
    act(() => result.current.panelProps.onUpdatePart("U1::QFN", { description: undefined }));
    expect(useWorkspaceStore.getState().pcbProject!.parts["U1::QFN"]).not.toHaveProperty("description");
  });

  it("writes a part back with the record's Rja and marks it manual in the store", async () => {
    const library = installLibrary();
    const { result } = renderHook(() => useComponentPanel());
    let written = false;
    await act(async () => {
      written = await result.current.panelProps.onUpdatePartLibrary("U1::QFN");
    });
    expect(written).toBe(true);
    expect(library.invoke).toHaveBeenCalledWith("db_batch_get_parts", { partNumbers: ["U1"] });
    expect(library.upserts).toEqual([{ partNumber: "U1", description: "MCU", power: 1.5, rja: 31, rjb: 4 }]);
    expect(useWorkspaceStore.getState().pcbProject!.parts["U1::QFN"]).toMatchObject({ defaultPowerW: 1.5, match: { status: "manual", source: "manual" } });
  });
});
