// What the panel's tests need of a browser that this test document lacks: element sizes for
// the virtual list, a resize observer, and object addresses for downloads.
export function installPanelDocument(): void {
  globalThis.ResizeObserver ??= class {
    observe() {}
    unobserve() {}
    disconnect() {}
  };
  for (const key of ["clientHeight", "offsetHeight"] as const) {
    Object.defineProperty(HTMLElement.prototype, key, { configurable: true, get: () => 600 });
  }
  for (const key of ["clientWidth", "offsetWidth"] as const) {
    Object.defineProperty(HTMLElement.prototype, key, { configurable: true, get: () => 400 });
  }
  Element.prototype.scrollTo ??= () => {};
  URL.createObjectURL ??= () => "blob:test";
  URL.revokeObjectURL ??= () => {};
}
