import { describe, expect, it } from "vitest";
import { clampPage, pageCount, pageSlice, pagerItems, showingText } from "./libraryPaging";
import type { PagerItem } from "./libraryPaging";

/** The pager as it reads on screen: page numbers and "…". */
function reading(items: PagerItem[]): string {
  return items.map((item) => (item.kind === "page" ? String(item.page) : "…")).join(" ");
}

describe("pageCount", () => {
  it.each([
    [0, 25, 1],
    [1, 25, 1],
    [25, 25, 1],
    [26, 25, 2],
    [180, 25, 8],
    [180, 100, 2],
  ])("%i records at %i per page make %i pages", (total, size, expected) => {
    expect(pageCount(total, size)).toBe(expected);
  });
});

describe("clampPage", () => {
  it.each([
    [8, 176, 25, 8],
    [8, 175, 25, 7],
    [3, 0, 25, 1],
    [0, 100, 25, 1],
  ])("page %i of %i records at %i per page shows page %i", (page, total, size, expected) => {
    expect(clampPage(page, total, size)).toBe(expected);
  });
});

describe("pageSlice", () => {
  it("takes the records of the page, the last page holding what is left", () => {
    const records = Array.from({ length: 60 }, (_, i) => i);
    expect(pageSlice(records, 1, 25)).toEqual(records.slice(0, 25));
    expect(pageSlice(records, 3, 25)).toEqual([50, 51, 52, 53, 54, 55, 56, 57, 58, 59]);
  });
});

describe("showingText", () => {
  it.each([
    [1, 25, 180, "Showing 1-25 of 180"],
    [8, 25, 180, "Showing 176-180 of 180"],
    [2, 100, 12345, "Showing 101-200 of 12,345"],
    [1, 25, 0, ""],
  ])("page %i at %i per page of %i records reads %j", (page, size, total, expected) => {
    expect(showingText(page, size, total, "en-US")).toBe(expected);
  });
});

describe("pagerItems", () => {
  it.each([
    [1, 1, "1"],
    [4, 7, "1 2 3 4 5 6 7"],
    [1, 8, "1 2 … 8"],
    [3, 8, "1 2 3 4 … 8"],
    [4, 8, "1 … 3 4 5 … 8"],
    [5, 8, "1 … 4 5 6 … 8"],
    [7, 8, "1 … 6 7 8"],
    [8, 8, "1 … 7 8"],
  ])("page %i of %i reads %s", (page, count, expected) => {
    expect(reading(pagerItems(page, count))).toBe(expected);
  });
});
