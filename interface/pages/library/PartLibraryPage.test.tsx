// @vitest-environment jsdom
import "@testing-library/jest-dom/vitest";
import * as XLSX from "@e965/xlsx";
import { cleanup, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import type { ReactNode } from "react";
import { MemoryRouter } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeLibraryHost } from "../../e2e/library/fakeLibraryHost.mjs";
import type { FakeLibraryHostState, FakeLibrarySeed } from "../../e2e/library/fakeLibraryHost.mjs";
import type { PartRecordInput } from "../../lib/bridge";
import { PartLibraryPage } from "./PartLibraryPage";
import { setZipEntryField, zipEntryField } from "../../testSupport/archive/testZip";

vi.mock("../../components/shell", () => ({
  AppShell: ({ children }: { children?: ReactNode }) => <main>{children}</main>,
}));

const toasts = vi.hoisted(() => ({ info: vi.fn(), success: vi.fn(), error: vi.fn() }));
vi.mock("sonner", () => ({ toast: toasts }));

let host: FakeLibraryHostState;
// Keystrokes without pauses between them: the pages do not depend on typing speed.
let user: ReturnType<typeof userEvent.setup>;

function parts(count: number): PartRecordInput[] {
  return Array.from({ length: count }, (_, i) => ({ partNumber: `P${String(i + 1).padStart(3, "0")}`, power: i / 10 }));
}

function renderPage(seed: FakeLibrarySeed) {
  host = installFakeLibraryHost(window, seed);
  return render(
    <MemoryRouter initialEntries={["/library"]}>
      <PartLibraryPage />
    </MemoryRouter>,
  );
}

async function shows(text: string | RegExp) {
  return screen.findByText(text);
}

function dataRows(): HTMLElement[] {
  return screen.getAllByRole("row").slice(1);
}

function rowOf(partNumber: string): HTMLElement {
  const row = dataRows().find((item) => within(item).queryByText(partNumber, { exact: true }));
  if (!row) throw new Error(`no row ${partNumber}`);
  return row;
}

function field(label: string): HTMLInputElement {
  return within(screen.getByRole("dialog")).getByLabelText(label);
}

/** Save, once the attempt before it has ended (the button is disabled while one runs). */
async function clickSave() {
  const save = within(screen.getByRole("dialog")).getByRole("button", { name: "Save" });
  await waitFor(() => expect(save).toBeEnabled());
  await user.click(save);
}

/** Closes the message box with OK. */
async function acknowledge(text: string) {
  const box = await screen.findByRole("dialog", { name: text });
  await user.click(within(box).getByRole("button", { name: "OK" }));
}

/** Answers the question with OK or Cancel. */
async function answer(text: string, button: "OK" | "Cancel") {
  const box = await screen.findByRole("alertdialog", { name: text });
  await user.click(within(box).getByRole("button", { name: button }));
}

function workbookFile(rows: unknown[][], name = "parts.xlsx"): File {
  const workbook = XLSX.utils.book_new();
  XLSX.utils.book_append_sheet(workbook, XLSX.utils.aoa_to_sheet(rows), "Sheet1");
  const bytes = XLSX.write(workbook, { type: "array", bookType: name.endsWith(".xls") ? "biff8" : "xlsx" }) as ArrayBuffer;
  return new File([bytes], name);
}

beforeEach(() => {
  user = userEvent.setup({ delay: null });
  vi.clearAllMocks();
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  delete window.__OSTRAVANE_INTERNALS__;
});

describe("PartLibraryPage", { timeout: 20_000 }, () => {
  it("pages 176 records and moves to the new last page when its only record is deleted", async () => {
    renderPage({ parts: parts(176) });
    await shows("Showing 1-25 of 176");
    expect(dataRows()).toHaveLength(25);
    await user.click(screen.getByRole("button", { name: "8" }));
    await shows("Showing 176-176 of 176");
    await user.click(within(rowOf("P176")).getByRole("button", { name: "Delete" }));
    await answer("Are you sure you want to delete component P176?", "OK");
    await shows("Showing 151-175 of 175");
    expect(screen.getByRole("button", { name: "7" })).toHaveAttribute("aria-current", "page");
    expect(host.parts.has("P176")).toBe(false);
  });

  it("searches with the text as typed once typing rests, from page 1, and the clear button lists all again", async () => {
    renderPage({ parts: [...parts(60), { partNumber: "U1", description: "MCU r1" }] });
    await shows("Showing 1-25 of 61");
    await user.click(screen.getByRole("button", { name: "3" }));
    const before = host.calls.filter((call) => call === "db_get_parts").length;
    await user.type(screen.getByPlaceholderText("Search part number, vendor code, or description..."), " R1");
    await shows("Showing 1-1 of 1");
    expect(host.calls.filter((call) => call === "db_get_parts").length).toBe(before + 1);
    expect(rowOf("U1")).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Clear search" }));
    await shows("Showing 1-25 of 61");
  });

  it("says a locked library is busy instead of empty, drops the earlier rows and lists once the lock ends", async () => {
    renderPage({ parts: parts(30) });
    host.failures.set("db_get_parts", "database is locked");
    expect(await shows("Loading parts…")).toBeInTheDocument();
    expect(await shows(/The library is busy: database is locked\./)).toBeInTheDocument();
    expect(screen.queryByText("No parts found.")).not.toBeInTheDocument();
    host.failures.delete("db_get_parts");
    await shows("Showing 1-25 of 30");
    expect(screen.queryByText(/The library is busy/)).not.toBeInTheDocument();

    host.failures.set("db_get_parts", "database is locked");
    await user.type(screen.getByPlaceholderText("Search part number, vendor code, or description..."), "P00");
    await shows("The library is busy.");
    expect(dataRows()).toHaveLength(1);
    host.failures.delete("db_get_parts");
    await shows("Showing 1-9 of 9");
  });

  it("refuses to save an empty part number and asks before a rename replaces another record", async () => {
    renderPage({ parts: [{ partNumber: "A", rja: 50, footprint: "FP-A", power: 1 }, { partNumber: "B", power: 2 }] });
    await shows("Showing 1-2 of 2");
    await user.click(within(rowOf("A")).getByRole("button", { name: "Edit" }));
    expect(within(screen.getByRole("dialog")).getByText("Edit Part")).toBeInTheDocument();

    await user.clear(field("Part Number *"));
    await user.type(field("Part Number *"), "   ");
    await clickSave();
    await acknowledge("Part number is required");
    expect(host.calls).not.toContain("db_upsert_part");

    await user.clear(field("Part Number *"));
    await user.type(field("Part Number *"), "B");
    await clickSave();
    await answer("Component B already exists. Replace it?", "Cancel");
    expect(host.parts.get("B")?.power).toBe(2);
    expect(screen.getByRole("dialog")).toBeInTheDocument();

    await clickSave();
    await answer("Component B already exists. Replace it?", "OK");
    await waitFor(() => expect(screen.queryByRole("dialog")).not.toBeInTheDocument());
    expect(host.parts.get("B")).toMatchObject({ power: 1, rja: 50, footprint: "FP-A" });
    expect(host.parts.has("A")).toBe(true);
  });

  it("keeps the title Add Part while a new part number is typed", async () => {
    renderPage({ parts: [{ partNumber: "A" }] });
    await shows("Showing 1-1 of 1");
    await user.click(screen.getByRole("button", { name: "Add New Part" }));
    await user.type(field("Part Number *"), "NEW-1");
    expect(screen.getByRole("dialog", { name: "Add Part" })).toBeInTheDocument();
    expect(screen.queryByText("Edit Part")).not.toBeInTheDocument();
  });

  it("reads a number field as it is typed: a decimal comma is refused with the reason, not saved as other digits", async () => {
    renderPage({ parts: [{ partNumber: "A", power: 1 }] });
    await shows("Showing 1-1 of 1");
    await user.click(within(rowOf("A")).getByRole("button", { name: "Edit" }));
    await user.clear(field("Default Power (W)"));
    await user.type(field("Default Power (W)"), "1,6");
    await clickSave();
    expect(await screen.findByText('Default power: "1,6" is not a number: write decimals with a point (1.6).')).toBeInTheDocument();
    await acknowledge("A number field does not read as a number");
    expect(host.calls).not.toContain("db_upsert_part");
    expect(host.parts.get("A")?.power).toBe(1);
  });

  it("refuses a text over the library's bound in the library's words and sends nothing", async () => {
    renderPage({ parts: [{ partNumber: "A" }] });
    await shows("Showing 1-1 of 1");
    await user.click(screen.getByRole("button", { name: "Add New Part" }));
    await user.type(field("Part Number *"), "U1");
    await user.click(field("Description"));
    await user.paste("\u20ac".repeat(4097));
    const sent = host.calls.length;
    await clickSave();
    const box = await screen.findByRole("dialog", { name: "Failed to save component" });
    expect(within(box).getByText("Description is longer than 4096 characters (4097)")).toBeInTheDocument();
    expect(host.calls.slice(sent)).toEqual([]);
    expect(host.parts.has("U1")).toBe(false);
  });

  it("refuses a number outside its field's range in the library's words and sends nothing", async () => {
    renderPage({ parts: [{ partNumber: "A" }] });
    await shows("Showing 1-1 of 1");
    await user.click(screen.getByRole("button", { name: "Add New Part" }));
    await user.type(field("Part Number *"), "U1");
    await user.type(field("Default Power (W)"), "1e308");
    const sent = host.calls.length;
    await clickSave();
    const box = await screen.findByRole("dialog", { name: "Failed to save component" });
    expect(within(box).getByText("Power must be a number from 0 to 10000 W")).toBeInTheDocument();
    expect(host.calls.slice(sent)).toEqual([]);
    expect(host.parts.has("U1")).toBe(false);
  });

  it("refuses a thermal model over the host's bound by its size, unread, and sends nothing", async () => {
    renderPage({ parts: [{ partNumber: "A" }] });
    await shows("Showing 1-1 of 1");
    await user.click(screen.getByRole("button", { name: "Add New Part" }));
    const model = new File([new Uint8Array(3)], "huge.step");
    Object.defineProperty(model, "size", { value: 2 ** 30 + 1 });
    const read = vi.spyOn(model, "arrayBuffer");
    const sent = host.calls.length;
    await user.upload(field("Thermal model file"), model);
    const box = await screen.findByRole("dialog", { name: "Error uploading model file" });
    expect(within(box).getByText('Cannot read "huge.step": the file is larger than 1 GiB, the most a file read takes')).toBeInTheDocument();
    expect(read).not.toHaveBeenCalled();
    expect(host.calls.slice(sent)).toEqual([]);
  });

  it("keeps the stored Rja and footprint of an edited record and shows a failed save in a message box", async () => {
    renderPage({ parts: [{ partNumber: "A", rja: 50, footprint: "FP-A", tjLimit: 0, rjb: 0 }] });
    await shows("Showing 1-1 of 1");
    await user.click(within(rowOf("A")).getByRole("button", { name: "Edit" }));
    expect(field("Rjb (K/W)").value).toBe("0");
    expect(field("Tj Limit (°C)").value).toBe("");
    await user.type(field("Height (mm)"), "1.5");
    await clickSave();
    await waitFor(() => expect(host.parts.get("A")?.height).toBe(1.5));
    expect(host.parts.get("A")).toMatchObject({ rja: 50, footprint: "FP-A", rjb: 0, tjLimit: null });

    host.failures.set("db_upsert_part", "database is locked");
    await user.click(within(rowOf("A")).getByRole("button", { name: "Edit" }));
    await clickSave();
    await acknowledge("Failed to save component");
    expect(screen.getByRole("dialog", { name: "Edit Part" })).toBeInTheDocument();
  });

  it.each(["parts.xlsx", "parts.xls"])("imports the rows of %s, shows the command's message and refreshes the list", async (name) => {
    renderPage({});
    await shows("No parts found.");
    const input = screen.getByLabelText<HTMLInputElement>("Excel workbook");
    await user.upload(input, workbookFile([[" PN ", "Power (W)"], ["R1", "1.5"], ["   ", 3], ["R2", ""]], name));
    await acknowledge("Imported 2 parts; row 3 has no part number");
    expect([...host.parts.values()].map(({ partNumber, power }) => ({ partNumber, power }))).toEqual([
      { partNumber: "R1", power: 1.5 },
      { partNumber: "R2", power: null },
    ]);
    expect(rowOf("R1")).toBeInTheDocument();
    expect(input.value).toBe("");
  });

  it("shows why a workbook cannot be imported", async () => {
    renderPage({});
    await shows("No parts found.");
    await user.upload(screen.getByLabelText("Excel workbook"), new File([new Uint8Array([0x50, 0x4b, 3, 4, 9])], "broken.xlsx"));
    const box = await screen.findByRole("dialog", { name: "Failed to import Excel" });
    // A package cut short: said as damaged or incomplete, not in the zip reader's words.
    expect(within(box).getByText(/^The workbook is damaged or incomplete/)).toBeInTheDocument();
    expect(within(box).queryByText(/Compression method/)).not.toBeInTheDocument();
    await user.click(within(box).getByRole("button", { name: "OK" }));

    await user.upload(screen.getByLabelText("Excel workbook"), new File(["PN;Power\nR1;2\n"], "renamed.xlsx"));
    const second = await screen.findByRole("dialog", { name: "Failed to import Excel" });
    expect(within(second).getByText("The file is not an Excel workbook (.xlsx or .xls).")).toBeInTheDocument();
    expect(host.calls).not.toContain("db_import_rows");
  });

  it("refuses a workbook whose sheet does not hold its CRC-32, naming the part, and the library stays as it was", async () => {
    renderPage({ parts: [{ partNumber: "A" }] });
    await shows("Showing 1-1 of 1");
    const sent = host.calls.length;
    const file = workbookFile([["PN", "Power (W)"], ["R1", "1.5"]]);
    const bytes = new Uint8Array(await file.arrayBuffer());
    const sheet = "xl/worksheets/sheet1.xml";
    setZipEntryField(bytes, sheet, "crc", zipEntryField(bytes, sheet, "crc") ^ 1);
    await user.upload(screen.getByLabelText("Excel workbook"), new File([bytes], "parts.xlsx"));
    const box = await screen.findByRole("dialog", { name: "Failed to import Excel" });
    expect(
      within(box).getByText(`The workbook is damaged or incomplete: its zip entry ${sheet} is damaged (CRC). Save it again from the spreadsheet program and import that copy.`),
    ).toBeInTheDocument();
    expect(host.calls.slice(sent)).toEqual(["fs_append_log"]);
    expect([...host.parts.keys()]).toEqual(["A"]);
  });

  it("refuses a workbook with a row the library would refuse, naming the row, and sends none of it", async () => {
    renderPage({ parts: [{ partNumber: "A" }] });
    await shows("Showing 1-1 of 1");
    const sent = host.calls.length;
    await user.upload(
      screen.getByLabelText("Excel workbook"),
      workbookFile([["Part Number", "Description", "Footprint"], ["R1", "fine"], ["R2", "d".repeat(4097)], ["R3", "", "f".repeat(300)]]),
    );
    const box = await screen.findByRole("dialog", { name: "Failed to import Excel" });
    expect(within(box).getByText('Part "R2": Description is longer than 4096 characters (4097)')).toBeInTheDocument();
    expect(host.calls.slice(sent)).toEqual(["fs_append_log"]);
    expect([...host.parts.keys()]).toEqual(["A"]);
  });

  it("refuses a workbook row whose numbers no part can have, naming the row and the field, and sends none of it", async () => {
    renderPage({ parts: [{ partNumber: "A" }] });
    await shows("Showing 1-1 of 1");
    const sent = host.calls.length;
    await user.upload(
      screen.getByLabelText("Excel workbook"),
      workbookFile([["Part Number", "Power", "Rjb", "Rjc", "Tj Limit"], ["R0", "1", "2", "3", "125"], ["R1", "1e308", "NaN", "-Infinity", "1e999"]]),
    );
    const box = await screen.findByRole("dialog", { name: "Failed to import Excel" });
    expect(within(box).getByText('Part "R1": Power must be a number from 0 to 10000 W')).toBeInTheDocument();
    expect(host.calls.slice(sent)).toEqual(["fs_append_log"]);
    expect(host.log).toEqual(['[error] Failed to import Excel: parts.xlsx: Part "R1": Power must be a number from 0 to 10000 W']);
    expect([...host.parts.keys()]).toEqual(["A"]);
  });

  it.each([
    ["a hexadecimal text", "0x10"],
    ["TRUE", true],
  ])("refuses a workbook row whose power is %s, as it refuses NaN", async (_name, power) => {
    renderPage({ parts: [{ partNumber: "A" }] });
    await shows("Showing 1-1 of 1");
    await user.upload(screen.getByLabelText("Excel workbook"), workbookFile([["Part Number", "Power"], ["R0", 1], ["R1", power]]));
    const box = await screen.findByRole("dialog", { name: "Failed to import Excel" });
    expect(within(box).getByText('Part "R1": Power must be a number from 0 to 10000 W')).toBeInTheDocument();
    expect([...host.parts.keys()]).toEqual(["A"]);
  });

  it("counts a part number given in two rows once, as the library holds it once, with its later row, and says so", async () => {
    renderPage({});
    await shows("No parts found.");
    await user.upload(screen.getByLabelText("Excel workbook"), workbookFile([["Part Number", "Power"], ["R1", 1], ["R2", 2], ["R1", 3]]));
    await acknowledge("Imported 2 parts; row 4 repeats R1, the later row was kept");
    expect([...host.parts.values()].map(({ partNumber, power }) => ({ partNumber, power }))).toEqual([
      { partNumber: "R1", power: 3 },
      { partNumber: "R2", power: 2 },
    ]);
  });

  it("exports a library that reads back as the same library, its Rja values included", async () => {
    const library: PartRecordInput[] = [
      { partNumber: "0402", vendorCode: "V1", description: "Resistor", power: 0.0625, rja: 220, rjb: 0, tjLimit: 125, height: 0.35 },
      { partNumber: "U1", power: 1.25, rja: 38.5, rjc: 4.5, tcLimit: 105, packageType: "QFN", footprint: "QFN-48", materialName: "FR4" },
      { partNumber: "M9", thermalModelPath: "C:\\models\\m9.step" },
    ];
    renderPage({ parts: library });
    await shows("Showing 1-3 of 3");
    const before = JSON.stringify([...host.parts.values()]);
    await user.click(screen.getByRole("button", { name: "Export Library" }));
    await waitFor(() => expect(toasts.success).toHaveBeenCalledWith("Part library exported", expect.anything()));
    const written = host.files.get("/home/user/Part Library.xlsx");
    expect(written).toBeDefined();

    await user.upload(screen.getByLabelText("Excel workbook"), new File([Uint8Array.from(written ?? [])], "Part Library.xlsx"));
    await acknowledge("Imported 3 parts");
    expect(JSON.stringify([...host.parts.values()])).toBe(before);
  });

  it("exports every other record when one holds a text longer than a cell, and names the one left out", async () => {
    renderPage({ parts: [{ partNumber: "LONG", description: "x".repeat(40_000) }, { partNumber: "OK", power: 1 }] });
    await shows("Showing 1-2 of 2");
    await user.click(screen.getByRole("button", { name: "Export Library" }));
    const box = await screen.findByRole("dialog", { name: "Some parts were left out of the workbook" });
    expect(within(box).getByText(/1 part was left out: .* LONG \(Description\)\./)).toBeInTheDocument();
    expect(toasts.success).toHaveBeenCalledWith("Part library exported", expect.anything());
    // The save dialog is titled for the library, not for the template.
    expect(host.saveDialogs).toEqual([{ defaultFileName: "Part Library.xlsx", purpose: "library" }]);
    const written = XLSX.read(Uint8Array.from(host.files.get("/home/user/Part Library.xlsx") ?? []), { type: "array" });
    const sheet = written.Sheets[written.SheetNames[0]];
    expect(XLSX.utils.sheet_to_json<{ "Part Number": string }>(sheet).map((row) => row["Part Number"])).toEqual(["OK"]);
  });

  it("tells an empty library apart, and a cancelled save dialog writes nothing", async () => {
    renderPage({ savePath: null });
    await shows("No parts found.");
    await user.click(screen.getByRole("button", { name: "Export Library" }));
    await waitFor(() => expect(toasts.info).toHaveBeenCalledWith("No parts to export"));
    expect(host.calls).not.toContain("fs_pick_excel_save_path");
    await user.click(screen.getByRole("button", { name: "Save Template" }));
    await waitFor(() => expect(host.calls).toContain("fs_pick_excel_save_path"));
    expect(host.saveDialogs).toEqual([{ defaultFileName: "Library Template.xlsx", purpose: "template" }]);
    expect(host.calls).not.toContain("fs_write_binary_file");
    expect(toasts.success).not.toHaveBeenCalled();
    expect(toasts.error).not.toHaveBeenCalled();
  });

  it("reports a failed template write in an error notice", async () => {
    renderPage({});
    host.failures.set("fs_write_binary_file", "Permission denied (os error 13)");
    await user.click(screen.getByRole("button", { name: "Save Template" }));
    await waitFor(() =>
      expect(toasts.error).toHaveBeenCalledWith("Template export failed", { description: "Permission denied (os error 13)" }),
    );
  });
});
