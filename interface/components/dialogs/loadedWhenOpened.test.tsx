// @vitest-environment jsdom
import "@testing-library/jest-dom/vitest";
import { cleanup, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState, type ComponentType } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { loadedWhenOpened } from "./loadedWhenOpened";

afterEach(cleanup);

/** A dialog with a state of its own: a counter the user raises. */
function CountingDialog({ open }: { open: boolean }) {
  const [count, setCount] = useState(0);
  if (!open) return null;
  return (
    <div role="dialog">
      <button onClick={() => setCount(count + 1)}>raised {count}</button>
    </div>
  );
}

function Page({ Dialog }: { Dialog: ComponentType<{ open: boolean }> }) {
  const [open, setOpen] = useState(false);
  return (
    <>
      <button onClick={() => setOpen(!open)}>toggle</button>
      <Dialog open={open} />
    </>
  );
}

describe("loadedWhenOpened", () => {
  it("fetches the dialog's code at the first open only, and keeps its state when it closes and opens again", async () => {
    const load = vi.fn(async () => CountingDialog);
    const chunk = loadedWhenOpened(load);
    render(<Page Dialog={chunk.Dialog} />);
    expect(load).not.toHaveBeenCalled();
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();

    const user = userEvent.setup();
    await user.click(screen.getByRole("button", { name: "toggle" }));
    await user.click(await screen.findByRole("button", { name: "raised 0" }));
    await user.click(screen.getByRole("button", { name: "raised 1" }));
    await user.click(screen.getByRole("button", { name: "toggle" }));
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "toggle" }));
    expect(screen.getByRole("button", { name: "raised 2" })).toBeInTheDocument();
    expect(load).toHaveBeenCalledOnce();
  });
});
