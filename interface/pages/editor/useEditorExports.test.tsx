// @vitest-environment jsdom
import { cleanup, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createProjectExportHandlers } from "../../components/export/useProjectExportActions";
import { TIM_MATERIAL, VIA_MATERIAL } from "../../testSupport/export/testProject";
import { INITIAL_WORKSPACE_STATE, useWorkspaceStore } from "../../components/workspaceStore";
import { useEditorExports } from "./useEditorExports";

const toast = vi.hoisted(() => ({ success: vi.fn(), error: vi.fn(), warning: vi.fn() }));
vi.mock("sonner", () => ({ toast }));

beforeEach(() => {
  useWorkspaceStore.setState({ ...INITIAL_WORKSPACE_STATE, selectedRefDes: [] });
  toast.error.mockReset();
});
afterEach(cleanup);

describe("useEditorExports", () => {
  // With nothing open the menu entry says why at once; the dialog's export, were it reached
  // without a project, says it through the handler. Both must give the user the same reason.
  it.each([
    [
      "thermal via ECXML",
      "onExportEcxml" as const,
      (handlers: ReturnType<typeof createProjectExportHandlers>) => handlers.handleExportEcxml({ material: VIA_MATERIAL }),
      "No project data available for thermal via ECXML export.",
    ],
    [
      "thermal pad ECXML",
      "onExportThermalPadEcxml" as const,
      (handlers: ReturnType<typeof createProjectExportHandlers>) => handlers.handleExportThermalPadEcxml({ material: TIM_MATERIAL }),
      "No project data available for thermal pad ECXML export.",
    ],
  ])("the %s entry and its handler give one reason for nothing to export", async (_name, entry, runHandler, reason) => {
    const menuLog = vi.fn();
    const { result } = renderHook(() => useEditorExports({ addLog: menuLog }));
    const onEntry = result.current.menubarProps[entry];
    expect(onEntry).toBeTypeOf("function");
    await onEntry?.();
    const handlerLog = vi.fn();
    await runHandler(
      createProjectExportHandlers({
        project: null,
        importedFileName: null,
        includeHoles: true,
        setIsProcessing: () => {},
        setProgress: () => {},
        addLog: handlerLog,
        loadedOdbFile: null,
      }),
    );
    expect(menuLog.mock.calls).toEqual([[reason, "error"]]);
    expect(handlerLog.mock.calls).toEqual([[reason, "error"]]);
    expect(toast.error.mock.calls).toEqual([
      ["Nothing to export", { description: reason }],
      ["Nothing to export", { description: reason }],
    ]);
  });
});
