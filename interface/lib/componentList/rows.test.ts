import { describe, expect, it } from "vitest";
import type { ComponentListItem } from "./items";
import {
  buildComponentRows,
  displayedRefDes,
  indexComponentItems,
  type ComponentGroupRow,
  type ComponentListView,
} from "./rows";
import { item } from "../../testSupport/componentList/testItems";

const collator = new Intl.Collator("en");

function view(extra: Partial<ComponentListView> = {}): ComponentListView {
  return { search: "", expanded: new Set(), sortKey: "partNumber", sortDirection: "asc", activeOnly: false, ...extra };
}

function rowsOf(items: ComponentListItem[], extra: Partial<ComponentListView> = {}) {
  return buildComponentRows(indexComponentItems(items, collator), view(extra));
}

/** Groups as "key(count)" and component rows as their refDes, in display order. */
function layoutOf(index: ReturnType<typeof indexComponentItems>, extra: Partial<ComponentListView> = {}): string[] {
  return buildComponentRows(index, view(extra)).rows.map((row) => (row.type === "group" ? `${row.partNumber}(${row.count})` : row.data.refDes));
}

function layout(items: ComponentListItem[], extra: Partial<ComponentListView> = {}): string[] {
  return layoutOf(indexComponentItems(items, collator), extra);
}

const board = [
  item("R10", "res-10k", { powerDissipationW: 0.1 }),
  item("U1", "MCU", { powerDissipationW: 2, description: "Main controller" }),
  item("R2", "res-10k", { powerDissipationW: 0.3 }),
  item("C1", "Cap", { powerDissipationW: 0.5, packageType: "0402" }),
  item("X1", ""),
  item("R1", "res-10k", { powerDissipationW: 0.2 }),
];

describe("buildComponentRows", () => {
  it("groups by part number in lower-case locale order, collapsed at start", () => {
    expect(layout(board)).toEqual(["Cap(1)", "MCU(1)", "res-10k(3)", "Unknown(1)"]);
  });

  it("orders an expanded group's rows by reference designator as text, not numerically", () => {
    expect(layout(board, { expanded: new Set(["res-10k"]) })).toEqual(["Cap(1)", "MCU(1)", "res-10k(3)", "R1", "R10", "R2", "Unknown(1)"]);
  });

  it.each([
    ["part number descending", { sortDirection: "desc" as const }, ["Unknown(1)", "res-10k(3)", "R2", "R10", "R1", "MCU(1)", "Cap(1)"]],
    ["power, largest last when ascending", { sortKey: "power" as const }, ["Unknown(1)", "Cap(1)", "res-10k(3)", "R10", "R1", "R2", "MCU(1)"]],
    ["power descending", { sortKey: "power" as const, sortDirection: "desc" as const }, ["MCU(1)", "res-10k(3)", "R2", "R1", "R10", "Cap(1)", "Unknown(1)"]],
  ])("sorts by %s", (_, extra, expected) => {
    expect(layout(board, { expanded: new Set(["res-10k"]), ...extra })).toEqual(expected);
  });

  it("breaks equal totals by the group key", () => {
    const items = [item("B1", "beta", { powerDissipationW: 1 }), item("A1", "Alpha", { powerDissipationW: 1 })];
    expect(layout(items, { sortKey: "power" })).toEqual(["Alpha(1)", "beta(1)"]);
    expect(layout(items, { sortKey: "power", sortDirection: "desc" })).toEqual(["beta(1)", "Alpha(1)"]);
  });

  it("searches refDes, part number, description and package in lower case and expands every group with a hit", () => {
    expect(layout(board, { search: "R1" })).toEqual(["res-10k(2)", "R1", "R10"]);
    expect(layout(board, { search: "controller" })).toEqual(["MCU(1)", "U1"]);
    expect(layout(board, { search: "0402" })).toEqual(["Cap(1)", "C1"]);
    expect(layout(board, { search: "nothing" })).toEqual([]);
    // Fields are searched one by one: the end of one and the start of the next do not match together.
    expect(layout([item("AB", "CD")], { search: "bc" })).toEqual([]);
    expect(layout([item("AB", "CD")], { search: "b\u0000c" })).toEqual([]);
  });

  it("returns to the groups expanded before once the search is cleared", () => {
    expect(layout(board, { search: "", expanded: new Set(["MCU"]) })).toEqual(["Cap(1)", "MCU(1)", "U1", "res-10k(3)", "Unknown(1)"]);
  });

  it("hands back the items that pass the search in item order, collapsed groups included", () => {
    expect(rowsOf(board, { search: "r" }).filtered.map((i) => i.refDes)).toEqual(["R10", "U1", "R2", "R1"]);
  });

  describe("with the active-only switch", () => {
    const mixed = [
      item("A1", "aaa", { active: false }),
      item("B1", "bbb", { active: false }),
      item("B2", "bbb"),
      item("C1", "ccc"),
      item("C2", "ccc", { active: "no", powerDissipationW: 5 }),
      item("C3", "ccc"),
    ];

    it("puts fully active groups first, then partly active, then inactive, whatever the direction", () => {
      expect(layout(mixed, { activeOnly: true })).toEqual(["bbb(2)", "ccc(3)", "aaa(1)"]);
      const all = [...mixed, item("D1", "ddd")];
      expect(layout(all, { activeOnly: true })).toEqual(["ddd(1)", "bbb(2)", "ccc(3)", "aaa(1)"]);
      expect(layout(all, { activeOnly: true, sortDirection: "desc" })).toEqual(["ddd(1)", "ccc(3)", "bbb(2)", "aaa(1)"]);
    });

    it("lists active members before inactive ones, whatever the direction", () => {
      const expanded = new Set(["ccc"]);
      expect(layout(mixed, { activeOnly: true, expanded, sortKey: "power", sortDirection: "desc" })).toEqual([
        "ccc(3)",
        "C3",
        "C1",
        "C2",
        "bbb(2)",
        "aaa(1)",
      ]);
    });

    it("counts inactive members as not shown in the group's visible state", () => {
      const groups = rowsOf(mixed, { activeOnly: true }).rows.filter((row): row is ComponentGroupRow => row.type === "group");
      expect(groups.map((g) => [g.partNumber, g.activeState, g.visibleState])).toEqual([
        ["bbb", "indeterminate", "indeterminate"],
        ["ccc", "indeterminate", "indeterminate"],
        ["aaa", false, false],
      ]);
    });
  });

  it("gives a group its members in item order, its total power and its states", () => {
    const items = [item("R2", "r", { powerDissipationW: 0.25, visible: false }), item("R1", "r", { powerDissipationW: Number.NaN })];
    expect(rowsOf(items).rows[0]).toEqual({
      type: "group",
      partNumber: "r",
      count: 2,
      activeState: true,
      isExpanded: false,
      refDesList: ["R2", "R1"],
      totalPower: 0.25,
      visibleState: "indeterminate",
    });
  });
});

describe("indexComponentItems", () => {
  it("reuses the previous text ranks when only power or flags changed, and ranks again when a text did", () => {
    const first = indexComponentItems(board, collator);
    const flagsEdited = board.map((i) => (i.refDes === "R2" ? { ...i, active: false, powerDissipationW: 9 } : i));
    const second = indexComponentItems(flagsEdited, collator, first);
    expect(second.texts).toBe(first.texts);
    const top = buildComponentRows(second, view({ sortKey: "power", sortDirection: "desc" })).rows[0];
    expect(top).toMatchObject({ partNumber: "res-10k", activeState: "indeterminate" });
    expect(top.type === "group" && top.totalPower).toBeCloseTo(9.3);

    const renamed = board.map((i) => (i.refDes === "U1" ? { ...i, description: "Coprocessor" } : i));
    const third = indexComponentItems(renamed, collator, second);
    expect(third.texts).not.toBe(first.texts);
    expect(layoutOf(third, { search: "copro" })).toEqual(["MCU(1)", "U1"]);
  });
});

describe("displayedRefDes", () => {
  it("lists the component rows only, in display order", () => {
    const { rows } = rowsOf(board, { expanded: new Set(["res-10k", "Cap"]) });
    expect(displayedRefDes(rows)).toEqual(["C1", "R1", "R10", "R2"]);
  });
});
