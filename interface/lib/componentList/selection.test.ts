import { describe, expect, it } from "vitest";
import type { ComponentListItem } from "./items";
import {
  clickSelection,
  contextMenuPosition,
  contextMenuTargets,
  followPrimary,
  groupClickSelection,
  nextSortState,
  rowsInView,
  selectSamePartNumberInList,
  type RowClick,
} from "./selection";
import { item } from "../../testSupport/componentList/testItems";

const displayed = ["R1", "R2", "R3", "R4", "R5"];

function click(extra: Partial<RowClick>): RowClick {
  return { displayed, selected: [], primary: null, anchor: null, clicked: "R1", shift: false, toggle: false, ...extra };
}

describe("clickSelection", () => {
  it.each<[string, Partial<RowClick>, string[], string | null]>([
    ["a plain click selects the row alone", { selected: ["R1", "R2"], primary: "R1", clicked: "R4" }, ["R4"], "R4"],
    ["Shift selects from the anchor down", { anchor: "R2", clicked: "R4", shift: true, selected: ["R2"] }, ["R2", "R3", "R4"], "R4"],
    ["Shift selects from the anchor up", { anchor: "R4", clicked: "R2", shift: true, selected: ["R5"] }, ["R2", "R3", "R4"], "R2"],
    [
      "Shift with Ctrl adds the range after the selection, keeping places",
      { anchor: "R2", clicked: "R4", shift: true, toggle: true, selected: ["R5", "R3"], primary: "R5" },
      ["R5", "R3", "R2", "R4"],
      "R4",
    ],
    ["Shift without an anchor is a plain click", { clicked: "R3", shift: true, selected: ["R1"] }, ["R3"], "R3"],
    [
      "Shift with an anchor no longer displayed (its group collapsed) is a plain click",
      { anchor: "C7", clicked: "R3", shift: true, selected: ["C7"] },
      ["R3"],
      "R3",
    ],
    [
      "Shift with a hidden anchor and Ctrl is a Ctrl click",
      { anchor: "C7", clicked: "R3", shift: true, toggle: true, selected: ["C7"], primary: "C7" },
      ["C7", "R3"],
      "R3",
    ],
    ["Ctrl appends an unselected row and makes it primary", { clicked: "R3", toggle: true, selected: ["R1"], primary: "R1" }, ["R1", "R3"], "R3"],
    [
      "Ctrl removes a selected row; the primary stays while still selected",
      { clicked: "R2", toggle: true, selected: ["R1", "R2", "R3"], primary: "R1" },
      ["R1", "R3"],
      "R1",
    ],
    [
      "Ctrl on the primary makes the last remaining row primary",
      { clicked: "R1", toggle: true, selected: ["R1", "R2", "R3"], primary: "R1" },
      ["R2", "R3"],
      "R3",
    ],
    ["Ctrl on the only selected row empties the selection", { clicked: "R1", toggle: true, selected: ["R1"], primary: "R1" }, [], null],
  ])("%s", (_, extra, selectedRefDes, primaryRefDes) => {
    expect(clickSelection(click(extra))).toEqual({ selectedRefDes, primaryRefDes });
  });
});

describe("groupClickSelection", () => {
  const group = { partNumber: "res", refDesList: ["R2", "R1", "R3"] };

  it("expands a group and selects exactly its items, keeping a primary that belongs to it", () => {
    const result = groupClickSelection(group, new Set(["cap"]), ["C1", "R1"], "R1");
    expect(result).toEqual({ expanded: new Set(["cap", "res"]), selectedRefDes: ["R2", "R1", "R3"], primaryRefDes: "R1", anchor: "R1" });
  });

  it("takes the group's first item as primary when the primary is elsewhere", () => {
    expect(groupClickSelection(group, new Set(["res"]), ["C1", "R1"], "C1")).toMatchObject({ primaryRefDes: "R2", anchor: "R2" });
  });

  it("collapses an expanded, fully selected group and drops its items from the selection", () => {
    const result = groupClickSelection(group, new Set(["res", "cap"]), ["C2", "R1", "R2", "C1", "R3"], "R1");
    expect(result).toEqual({ expanded: new Set(["cap"]), selectedRefDes: ["C2", "C1"], primaryRefDes: "C2", anchor: "C2" });
  });

  it("does not collapse a fully selected group that is not in the expanded set", () => {
    expect(groupClickSelection(group, new Set(), ["R1", "R2", "R3"], "R3").expanded).toEqual(new Set(["res"]));
  });
});

describe("contextMenuTargets", () => {
  it("acts on the whole selection when the row is selected", () => {
    expect(contextMenuTargets("R2", ["R1", "R2"])).toEqual({ targets: ["R1", "R2"], selection: null });
  });

  it("replaces the selection when an unselected row is right-clicked", () => {
    expect(contextMenuTargets("R3", ["R1", "R2"])).toEqual({ targets: ["R3"], selection: { selectedRefDes: ["R3"], primaryRefDes: "R3" } });
  });
});

describe("selectSamePartNumberInList", () => {
  const items: ComponentListItem[] = [item("R1", "res"), item("C1", "cap"), item("R2", "res"), item("X1", ""), item("X2", ""), item("R3", "res")];
  const byRefDes = new Map(items.map((i) => [i.refDes, i]));

  it("adds the displayed rows of the targets' groups after the targets", () => {
    const shown = items.filter((i) => i.refDes !== "R3");
    expect(selectSamePartNumberInList(["R2"], shown, byRefDes, "C1")).toEqual({ selectedRefDes: ["R2", "R1"], primaryRefDes: "R2" });
    expect(selectSamePartNumberInList(["X2", "C1"], items, byRefDes, "C1")).toEqual({ selectedRefDes: ["X2", "C1", "X1"], primaryRefDes: "C1" });
  });
});

describe("contextMenuPosition", () => {
  it.each([
    [100, 100, { x: 100, y: 100 }],
    [1300, 700, { x: 1366 - 190, y: 768 - 210 }],
    [2, 3, { x: 8, y: 8 }],
  ])("(%d, %d) in a 1366 × 768 window opens at %j", (x, y, expected) => {
    expect(contextMenuPosition(x, y, 1366, 768)).toEqual(expected);
  });

  it("keeps 8 px from the top left even in a tiny window", () => {
    expect(contextMenuPosition(50, 50, 100, 100)).toEqual({ x: 8, y: 8 });
  });
});

describe("nextSortState", () => {
  it.each([
    [{ sortKey: "partNumber", sortDirection: "asc" }, "partNumber", { sortKey: "partNumber", sortDirection: "desc" }],
    [{ sortKey: "partNumber", sortDirection: "asc" }, "power", { sortKey: "power", sortDirection: "desc" }],
    [{ sortKey: "power", sortDirection: "desc" }, "power", { sortKey: "power", sortDirection: "asc" }],
    [{ sortKey: "power", sortDirection: "asc" }, "partNumber", { sortKey: "partNumber", sortDirection: "asc" }],
  ] as const)("from %j choosing %s gives %j", (current, chosen, expected) => {
    expect(nextSortState(current, chosen)).toEqual(expected);
  });
});

describe("rowsInView", () => {
  it.each([
    [0, 320, { first: 0, last: 9 }],
    [10, 320, { first: 1, last: 9 }],
    [64, 100, { first: 2, last: 4 }],
    [0, 0, { first: 0, last: -1 }],
  ])("scrolled %j with a view %j px high, rows of 32 px", (top, height, expected) => {
    expect(rowsInView(top, height, 32)).toEqual(expected);
  });
});

describe("followPrimary", () => {
  const items = [item("R1", "res"), item("C1", "cap")];
  const base = {
    itemsByRefDes: new Map(items.map((i) => [i.refDes, i])),
    notedGroup: null,
    search: "",
    expanded: new Set<string>(),
    rowIndexByRefDes: new Map<string, number>(),
  };

  it("expands the primary's collapsed group when it changed, and does nothing else that time", () => {
    expect(followPrimary({ ...base, primary: "R1" })).toEqual({ step: { kind: "expand", group: "res" }, noted: "res" });
  });

  it("scrolls to the primary's row once its group is noted or expanded", () => {
    const rows = new Map([["R1", 4]]);
    expect(followPrimary({ ...base, primary: "R1", notedGroup: "res", rowIndexByRefDes: rows })).toEqual({ step: { kind: "scroll", index: 4 }, noted: "res" });
    expect(followPrimary({ ...base, primary: "R1", expanded: new Set(["res"]), rowIndexByRefDes: rows }).step).toEqual({ kind: "scroll", index: 4 });
  });

  it("keeps the list where it is for a primary chosen in the list, and for a row already in view", () => {
    const rows = new Map([["R1", 4]]);
    const chosen = { ...base, primary: "R1", expanded: new Set(["res"]), rowIndexByRefDes: rows };
    expect(followPrimary({ ...chosen, chosenInList: true })).toEqual({ step: { kind: "none" }, noted: "res" });
    expect(followPrimary({ ...chosen, rowsInView: { first: 2, last: 9 } }).step).toEqual({ kind: "none" });
    expect(followPrimary({ ...chosen, rowsInView: { first: 5, last: 12 } }).step).toEqual({ kind: "scroll", index: 4 });
    expect(followPrimary({ ...chosen, rowsInView: { first: 0, last: 3 } }).step).toEqual({ kind: "scroll", index: 4 });
  });

  it("leaves a collapsed group alone while a search runs, and the user's collapse of the noted group", () => {
    expect(followPrimary({ ...base, primary: "R1", search: "r" })).toEqual({ step: { kind: "none" }, noted: "res" });
    expect(followPrimary({ ...base, primary: "R1", notedGroup: "res" })).toEqual({ step: { kind: "none" }, noted: "res" });
  });

  it("checks nothing when the primary is not an item", () => {
    expect(followPrimary({ ...base, primary: "Q9", notedGroup: "cap" })).toEqual({ step: { kind: "none" }, noted: "cap" });
    expect(followPrimary({ ...base, primary: null, notedGroup: "cap" })).toEqual({ step: { kind: "none" }, noted: "cap" });
  });
});
