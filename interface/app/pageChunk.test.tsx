// @vitest-environment jsdom
import "@testing-library/jest-dom/vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import type { ComponentType, ReactNode } from "react";
import { MemoryRouter, Route, Routes, useNavigate } from "react-router";
import { afterEach, describe, expect, it, vi } from "vitest";
import { pageChunk, preloadWhenIdle, type PageChunk } from "./pageChunk";
import { RootLayout } from "./RootLayout";

vi.mock("../components/shell", () => ({
  AppShell: ({ children }: { children?: ReactNode }) => <main>{children}</main>,
}));
vi.mock("../components/shell/AppToaster", () => ({ AppToaster: () => null }));

afterEach(cleanup);

interface Deferred<T> {
  promise: Promise<T>;
  resolve: (value: T) => void;
  reject: (error: unknown) => void;
}

function deferred<T>(): Deferred<T> {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

function LibraryPage() {
  return <h1>Library</h1>;
}

/** A page with a field that takes keys. */
function StartPage() {
  return <input aria-label="search" />;
}

/** Outside the routes, as the menu bar is to the pages. */
function Navigation() {
  const navigate = useNavigate();
  return (
    <nav>
      <button onClick={() => navigate("/")}>open start</button>
      <button onClick={() => navigate("/library")}>open library</button>
    </nav>
  );
}

// Rendered and clicked inside an awaited act: a render that suspends in a synchronous act
// is never retried by React's test scheduler.
async function renderApp(library: PageChunk, at = "/") {
  await act(async () => {
    render(
      <MemoryRouter initialEntries={[at]}>
        <Navigation />
        <Routes>
          <Route element={<RootLayout />}>
            <Route index element={<StartPage />} />
            <Route path="library" element={<library.Page />} />
          </Route>
        </Routes>
      </MemoryRouter>,
    );
  });
}

async function open(name: "start" | "library") {
  await act(async () => {
    fireEvent.click(screen.getByRole("button", { name: `open ${name}` }));
  });
}

describe("pageChunk", () => {
  it("draws a fetched page in the same render, the field that had the focus gone with its page", async () => {
    const library = pageChunk(async () => LibraryPage);
    await library.preload();
    await renderApp(library);
    fireEvent.click(screen.getByRole("button", { name: "open library" }));
    expect(screen.getByRole("heading", { name: "Library" })).toBeInTheDocument();
  });

  it("keeps the current page, its focus and its keys while the next page's chunk comes", async () => {
    const chunk = deferred<ComponentType>();
    const load = vi.fn(() => chunk.promise);
    const library = pageChunk(load);
    const user = userEvent.setup();
    await renderApp(library);

    await open("library");
    const field = screen.getByRole("textbox", { name: "search" });
    await user.click(field);
    await user.keyboard("abc");
    expect(field).toHaveFocus();
    expect(field).toHaveValue("abc");

    await act(async () => chunk.resolve(LibraryPage));
    expect(await screen.findByRole("heading", { name: "Library" })).toBeInTheDocument();
    expect(screen.queryByRole("textbox", { name: "search" })).not.toBeInTheDocument();
    expect(load).toHaveBeenCalledTimes(1);
  });

  it("says on the page when its chunk cannot be fetched, and fetches again on the next visit", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const load = vi
      .fn<() => Promise<ComponentType>>()
      .mockRejectedValueOnce(new Error("Importing a module script failed."))
      .mockResolvedValue(LibraryPage);
    const library = pageChunk(load);
    await expect(library.preload()).rejects.toThrow("Importing a module script failed.");

    await renderApp(library, "/library");
    expect(await screen.findByRole("heading", { name: "Library" })).toBeInTheDocument();
    expect(load).toHaveBeenCalledTimes(2);
  });

  it("shows the failure inside the shell when the fetch fails while the page is open, and fetches again on return", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const chunk = deferred<ComponentType>();
    const load = vi.fn<() => Promise<ComponentType>>().mockReturnValueOnce(chunk.promise).mockResolvedValue(LibraryPage);
    const library = pageChunk(load);
    await renderApp(library, "/library");
    await act(async () => chunk.reject(new Error("Importing a module script failed.")));
    expect(await screen.findByRole("alert")).toHaveTextContent("This page could not be loaded.");
    expect(screen.getByRole("alert")).toHaveTextContent("Importing a module script failed.");
    expect(load).toHaveBeenCalledTimes(1);

    await open("start");
    expect(screen.queryByRole("alert")).not.toBeInTheDocument();
    await open("library");
    expect(await screen.findByRole("heading", { name: "Library" })).toBeInTheDocument();
    expect(load).toHaveBeenCalledTimes(2);
  });
});

describe("preloadWhenIdle", () => {
  it("fetches the chunks one at a time in their order, past one that fails", async () => {
    const order: string[] = [];
    const idle: Array<() => void> = [];
    const chunkOf = (name: string, fails = false): PageChunk =>
      pageChunk(async () => {
        order.push(name);
        if (fails) throw new Error(`${name} failed`);
        return LibraryPage;
      });
    preloadWhenIdle([chunkOf("library"), chunkOf("settings", true), chunkOf("help")], (callback) => idle.push(callback));

    for (let step = 0; step < 3; step += 1) {
      expect(idle).toHaveLength(1);
      await act(async () => idle.shift()!());
    }
    expect(idle).toHaveLength(0);
    expect(order).toEqual(["library", "settings", "help"]);
  });
});
