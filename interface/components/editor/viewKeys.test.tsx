// @vitest-environment jsdom
import * as Dialog from "@radix-ui/react-dialog";
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useEffect, useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { isOverlayOpen, isViewKeyEvent } from "./viewKeys";

afterEach(cleanup);

/** A page with a field and a dialog, and a window key listener as the board views have. */
function Page({ onViewKey }: { onViewKey: (key: string) => void }) {
  const [open, setOpen] = useState(true);
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (isViewKeyEvent(event)) onViewKey(event.key);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [onViewKey]);
  return (
    <>
      <input aria-label="field" />
      <button type="button">plain</button>
      <Dialog.Root open={open} onOpenChange={setOpen}>
        <Dialog.Portal>
          <Dialog.Content aria-describedby={undefined}>
            <Dialog.Title>Stackup</Dialog.Title>
          </Dialog.Content>
        </Dialog.Portal>
      </Dialog.Root>
    </>
  );
}

describe("isViewKeyEvent", () => {
  it("leaves Escape to an open dialog: it closes, the view sees nothing", async () => {
    const onViewKey = vi.fn();
    render(<Page onViewKey={onViewKey} />);
    expect(isOverlayOpen()).toBe(true);
    await userEvent.keyboard("f");
    await userEvent.keyboard("{Escape}");
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(onViewKey).not.toHaveBeenCalled();
    // With the dialog gone the view's keys work again.
    await userEvent.keyboard("{Escape}");
    expect(onViewKey).toHaveBeenCalledWith("Escape");
  });

  it.each([
    ["a key typed into a field stays the field's", () => screen.getByLabelText("field"), {}, false],
    ["a key with Ctrl is not the view's", () => screen.getByRole("button", { name: "plain" }), { ctrlKey: true }, false],
    ["a key on a plain button reaches the view", () => screen.getByRole("button", { name: "plain" }), {}, true],
  ])("%s", (_name, target, modifiers, reaches) => {
    const onViewKey = vi.fn();
    render(<Page onViewKey={onViewKey} />);
    fireEvent.keyDown(document.body, { key: "Escape" }); // closes the dialog
    fireEvent.keyDown(target(), { key: "x", ...modifiers });
    expect(onViewKey.mock.calls.some(([key]) => key === "x")).toBe(reaches);
  });
});
