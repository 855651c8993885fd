// @vitest-environment jsdom
import "@testing-library/jest-dom/vitest";
import { act, cleanup, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it } from "vitest";
import { useModalNotices } from "./useModalNotices";
import type { ModalNotices } from "./useModalNotices";

let notices: ModalNotices;
function Host() {
  notices = useModalNotices();
  return <>{notices.element}</>;
}

afterEach(cleanup);

describe("useModalNotices", () => {
  it.each([
    ["OK", true],
    ["Cancel", false],
  ] as const)("answers a question closed with %s as %s", async (button, expected) => {
    render(<Host />);
    let answer: Promise<boolean> = Promise.resolve(!expected);
    act(() => {
      answer = notices.ask("Delete it?");
    });
    const box = await screen.findByRole("alertdialog", { name: "Delete it?" });
    await userEvent.click(within(box).getByRole("button", { name: button }));
    await expect(answer).resolves.toBe(expected);
    expect(screen.queryByRole("alertdialog")).not.toBeInTheDocument();
  });

  it("shows a message with its detail and one OK button, Escape closing it", async () => {
    render(<Host />);
    let closed = false;
    act(() => {
      void notices.notify("Failed to import Excel", "The workbook is 30.0 MB").then(() => (closed = true));
    });
    const box = await screen.findByRole("dialog", { name: "Failed to import Excel" });
    expect(within(box).getByText("The workbook is 30.0 MB")).toBeInTheDocument();
    expect(within(box).getAllByRole("button").map((b) => b.textContent)).toEqual(["OK"]);
    await userEvent.keyboard("{Escape}");
    await act(async () => {});
    expect(closed).toBe(true);
  });

  it("cancels an open question when another box replaces it, so its caller still gets an answer", async () => {
    render(<Host />);
    let first: Promise<boolean> = Promise.resolve(true);
    act(() => {
      first = notices.ask("First?");
    });
    act(() => {
      void notices.notify("Second");
    });
    await expect(first).resolves.toBe(false);
    expect(await screen.findByRole("dialog", { name: "Second" })).toBeInTheDocument();
  });
});
