// @vitest-environment jsdom
import "@testing-library/jest-dom/vitest";
import { cleanup, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import type { ReactNode } from "react";
import { MemoryRouter } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeLibraryHost } from "../../e2e/library/fakeLibraryHost.mjs";
import type { FakeLibraryHostState } from "../../e2e/library/fakeLibraryHost.mjs";
import type { MaterialInput } from "../../lib/bridge";
import { MaterialLibraryPage } from "./MaterialLibraryPage";

vi.mock("../../components/shell", () => ({
  AppShell: ({ children }: { children?: ReactNode }) => <main>{children}</main>,
}));

let host: FakeLibraryHostState;
// Keystrokes without pauses between them: the pages do not depend on typing speed.
let user: ReturnType<typeof userEvent.setup>;

const SEED: MaterialInput[] = [
  { name: "Copper", thermalConductivity: 385, thermalConductivityHorizontal: 385, thermalConductivityVertical: 385, density: 8960, specificHeat: 385, emissivity: 0.05, notes: "Cu plating" },
  { name: "FR4", thermalConductivity: 0.8, thermalConductivityHorizontal: 0.8, thermalConductivityVertical: 0.3, density: 1850, specificHeat: 1100, emissivity: 0.9, notes: null },
  { name: "Mold", thermalConductivity: 0.7, density: 1900, specificHeat: 900, emissivity: 0.9, notes: "epoxy" },
];

function renderPage(materials: MaterialInput[] = SEED) {
  host = installFakeLibraryHost(window, { materials });
  return render(
    <MemoryRouter initialEntries={["/material-library"]}>
      <MaterialLibraryPage />
    </MemoryRouter>,
  );
}

function names(): string[] {
  return screen
    .getAllByRole("row")
    .slice(1)
    .map((row) => within(row).getAllByRole("cell")[0].textContent ?? "");
}

function rowOf(name: string): HTMLElement {
  const row = screen.getAllByRole("row").find((item) => within(item).queryByText(name, { exact: true }));
  if (!row) throw new Error(`no row ${name}`);
  return row;
}

function field(label: string): HTMLInputElement {
  return within(screen.getByRole("dialog")).getByLabelText(label);
}

async function fill(label: string, text: string) {
  await user.clear(field(label));
  if (text !== "") await user.type(field(label), text);
}

async function acknowledge(text: string) {
  const box = await screen.findByRole("dialog", { name: text });
  await user.click(within(box).getByRole("button", { name: "OK" }));
}

async function save() {
  // The button is disabled while an earlier save runs.
  const button = within(screen.getByRole("dialog")).getByRole("button", { name: "Save" });
  await waitFor(() => expect(button).toBeEnabled());
  await user.click(button);
}

beforeEach(() => {
  user = userEvent.setup({ delay: null });
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  delete window.__OSTRAVANE_INTERNALS__;
});

describe("MaterialLibraryPage", { timeout: 20_000 }, () => {
  it("lists every material with k alone or in-plane/through-plane, and notes or a dash", async () => {
    renderPage();
    await screen.findByText("Copper");
    expect(names()).toEqual(["Copper", "FR4", "Mold"]);
    expect(within(rowOf("FR4")).getByText("0.8/0.3")).toBeInTheDocument();
    expect(within(rowOf("Mold")).getByText("0.7")).toBeInTheDocument();
    expect(within(rowOf("FR4")).getByText("-")).toBeInTheDocument();
  });

  it("adds an isotropic material and a bidirectional one, which reopen in their modes", async () => {
    renderPage([]);
    await screen.findByText("No material found.");
    await user.click(screen.getByRole("button", { name: "Add Material" }));
    expect(within(screen.getByRole("dialog")).getByText("Add Material", { selector: "h2" })).toBeInTheDocument();
    await fill("Name *", "Alumina");
    await fill("k Isotropic (W/m.K)", "3");
    expect(field("k Horizontal (W/m.K)")).toBeDisabled();
    await save();
    await waitFor(() => expect(screen.queryByRole("dialog")).not.toBeInTheDocument());
    expect(host.materials[0]).toMatchObject({
      name: "Alumina",
      thermalConductivity: 3,
      thermalConductivityHorizontal: 3,
      thermalConductivityVertical: 3,
      density: 0,
      specificHeat: 0,
      emissivity: 0,
      notes: "",
    });

    await user.click(screen.getByRole("button", { name: "Add Material" }));
    await fill("Name *", "Laminate");
    await user.click(screen.getByRole("tab", { name: "Bidirectional" }));
    expect(field("k Isotropic (W/m.K)")).toBeDisabled();
    await fill("k Horizontal (W/m.K)", "10");
    await fill("k Vertical (W/m.K)", "38");
    await save();
    await screen.findByText("10/38");
    expect(host.materials[1]).toMatchObject({ thermalConductivity: 10, thermalConductivityHorizontal: 10, thermalConductivityVertical: 38 });

    await user.click(screen.getByRole("button", { name: "Edit Laminate" }));
    expect(screen.getByRole("tab", { name: "Bidirectional" })).toHaveAttribute("aria-selected", "true");
    await user.click(screen.getByRole("button", { name: "Cancel" }));
    await user.click(screen.getByRole("button", { name: "Edit Alumina" }));
    expect(screen.getByRole("tab", { name: "Isotropic" })).toHaveAttribute("aria-selected", "true");
    expect(within(screen.getByRole("dialog")).getByText("Edit Material")).toBeInTheDocument();
  });

  it("switches modes by copying k: into empty directions, then into both", async () => {
    renderPage([]);
    await user.click(await screen.findByRole("button", { name: "Add Material" }));
    await fill("k Isotropic (W/m.K)", "5");
    await user.click(screen.getByRole("tab", { name: "Bidirectional" }));
    expect([field("k Horizontal (W/m.K)").value, field("k Vertical (W/m.K)").value]).toEqual(["5", "5"]);
    await fill("k Vertical (W/m.K)", "0.5");
    await user.click(screen.getByRole("tab", { name: "Isotropic" }));
    expect([field("k Horizontal (W/m.K)").value, field("k Vertical (W/m.K)").value]).toEqual(["5", "5"]);
  });

  it.each([
    ["a name of blanks", [["Name *", "   "], ["k Isotropic (W/m.K)", "1"]], false, "Material name is required"],
    ["an empty k", [["Name *", "X"]], false, "k Isotropic is required"],
    ["no vertical value", [["Name *", "X"]], true, "k Horizontal and k Vertical are required"],
    // As typed, not as a number field would hand it over (the digits alone, 16).
    ["a k typed with a decimal comma", [["Name *", "X"], ["k Isotropic (W/m.K)", "1,6"]], false, 'k Isotropic: "1,6" is not a number: write decimals with a point (1.6).'],
  ] as const)("refuses %s before any command", async (_name, entries, bidirectional, message) => {
    renderPage([]);
    await user.click(await screen.findByRole("button", { name: "Add Material" }));
    if (bidirectional) {
      await user.click(screen.getByRole("tab", { name: "Bidirectional" }));
      await fill("k Horizontal (W/m.K)", "2");
      await fill("k Vertical (W/m.K)", "");
    }
    for (const [label, text] of entries) await fill(label, text);
    await save();
    await acknowledge(message);
    expect(host.calls).not.toContain("db_upsert_material");
    expect(screen.getByRole("dialog")).toBeInTheDocument();
  });

  it("renames a material in place, and refuses the name of another with a message box", async () => {
    renderPage();
    await screen.findByText("Mold");
    const id = host.materials.find((m) => m.name === "Mold")?.id;
    await user.click(screen.getByRole("button", { name: "Edit Mold" }));
    await fill("Name *", "Mould compound");
    await save();
    await screen.findByText("Mould compound");
    expect(host.materials.find((m) => m.id === id)?.name).toBe("Mould compound");
    expect(host.materials).toHaveLength(3);

    await user.click(screen.getByRole("button", { name: "Edit FR4" }));
    await fill("Name *", "Copper");
    await save();
    await acknowledge("Failed to save material");
    expect(screen.getByRole("dialog", { name: "Edit Material" })).toBeInTheDocument();
  });

  it("filters by name or notes on the page, and clearing the search after a save shows every material", async () => {
    renderPage();
    await screen.findByText("Copper");
    const search = screen.getByLabelText("Search Material");
    await user.type(search, " cu ");
    expect(names()).toEqual(["Copper"]);
    await user.click(screen.getByRole("button", { name: "Edit Copper" }));
    await fill("Density (kg/m3)", "8900");
    await save();
    await waitFor(() => expect(host.materials[0].density).toBe(8900));
    expect(host.calls.filter((call) => call === "db_get_materials")).toHaveLength(2);
    await user.clear(search);
    expect(names()).toEqual(["Copper", "FR4", "Mold"]);
  });

  it("deletes a material after its question and reports a failed delete", async () => {
    renderPage();
    await screen.findByText("Mold");
    await user.click(screen.getByRole("button", { name: "Delete Mold" }));
    const question = await screen.findByRole("alertdialog", { name: "Delete material Mold?" });
    await user.click(within(question).getByRole("button", { name: "Cancel" }));
    expect(host.materials).toHaveLength(3);
    await user.click(screen.getByRole("button", { name: "Delete Mold" }));
    await user.click(within(await screen.findByRole("alertdialog")).getByRole("button", { name: "OK" }));
    await waitFor(() => expect(screen.queryByText("Mold")).not.toBeInTheDocument());

    host.failures.set("db_delete_material", "database is locked");
    await user.click(screen.getByRole("button", { name: "Delete FR4" }));
    await user.click(within(await screen.findByRole("alertdialog")).getByRole("button", { name: "OK" }));
    await acknowledge("Failed to delete material");
    expect(names()).toEqual(["Copper", "FR4"]);
  });
});
