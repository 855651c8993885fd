// Class names shared by the two library pages and their dialogs.

export const BUTTON =
  "inline-flex items-center justify-center gap-1 rounded-md border border-border px-3 py-1 text-sm hover:bg-accent disabled:pointer-events-none disabled:opacity-50";
export const PRIMARY_BUTTON =
  "inline-flex items-center justify-center gap-1 rounded-md bg-primary px-3 py-1 text-sm text-primary-foreground hover:opacity-90 disabled:pointer-events-none disabled:opacity-50";
export const SMALL_BUTTON =
  "rounded border border-border px-2 py-0.5 text-xs hover:bg-accent disabled:pointer-events-none disabled:opacity-50";
export const FIELD =
  "w-full rounded-md border border-border bg-background px-2 py-1 text-sm disabled:cursor-not-allowed disabled:opacity-50";
export const LABEL = "flex flex-col gap-1 text-sm font-medium";
export const TABLE_HEAD = "sticky top-0 bg-muted px-2 py-1.5 text-left text-xs font-medium text-muted-foreground";
export const TABLE_CELL = "border-t border-border px-2 py-1 align-middle";
export const DIALOG_OVERLAY = "fixed inset-0 z-50 bg-black/50";
export const DIALOG_CONTENT =
  "fixed top-1/2 left-1/2 z-50 grid max-h-[90dvh] w-[calc(100%-2rem)] max-w-[640px] -translate-x-1/2 -translate-y-1/2 gap-4 overflow-auto rounded-[var(--radius)] border border-border bg-background p-6 shadow-lg";
