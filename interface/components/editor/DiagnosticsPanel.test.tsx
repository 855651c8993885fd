// @vitest-environment jsdom
import "@testing-library/jest-dom/vitest";
import { cleanup, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it, vi } from "vitest";
import { buildPlaceholderDiagnosticsView } from "../../lib/idf";
import { DiagnosticsPanel } from "./DiagnosticsPanel";
import type { DiagnosticsViewData } from "../../lib/import";

afterEach(cleanup);

const VIEW: DiagnosticsViewData = {
  ...buildPlaceholderDiagnosticsView(new Date("2026-01-31T08:05:09.123Z")),
  title: "IDF Diagnostics",
  filename: "b_diagnostics.json",
  total: 3,
  warningCount: 1,
  errorCount: 1,
  issues: [
    { source: "EMN", level: "error", code: "HOLE_VALUE_INVALID", message: "Invalid drilled hole values (dia/x/y)", location: "drilledHoles:L12" },
    { source: "EMP", level: "warning", code: "ELECTRICAL_DEF_UNIT_MISSING", message: "No unit", location: "L3" },
    { source: "EMN", level: "info", code: "NOTE", message: "Just so you know" },
  ],
};

describe("DiagnosticsPanel", () => {
  it("lists the issues in order with source, level, code and place, and exports the view", async () => {
    const onExport = vi.fn();
    render(<DiagnosticsPanel open onOpenChange={() => {}} data={VIEW} onExport={onExport} />);
    expect(screen.getByText("3 issue(s): 1 info, 1 warning(s), 1 error(s)")).toBeInTheDocument();
    const entries = screen.getAllByRole("listitem");
    expect(entries.map((entry) => entry.textContent)).toEqual([
      "EMNERRORHOLE_VALUE_INVALIDdrilledHoles:L12Invalid drilled hole values (dia/x/y)",
      "EMPWARNINGELECTRICAL_DEF_UNIT_MISSINGL3No unit",
      "EMNINFONOTEJust so you know",
    ]);
    expect(within(screen.getByRole("dialog")).getByText("Generated At:")).toBeInTheDocument();
    await userEvent.setup().click(screen.getByRole("button", { name: "Export JSON" }));
    expect(onExport).toHaveBeenCalledWith(VIEW);
  });

  it("says so without data", () => {
    render(<DiagnosticsPanel open onOpenChange={() => {}} data={null} onExport={vi.fn()} />);
    expect(screen.getByText("No diagnostics loaded.")).toBeInTheDocument();
    expect(screen.getByText("No diagnostics issues.")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Export JSON" })).toBeDisabled();
  });
});
