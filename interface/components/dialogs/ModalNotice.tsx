import * as Dialog from "@radix-ui/react-dialog";

const BUTTON =
  "rounded-md border border-border px-3 py-1 text-sm hover:bg-accent focus-visible:outline-2 focus-visible:outline-ring";
const PRIMARY_BUTTON =
  "rounded-md bg-primary px-3 py-1 text-sm text-primary-foreground hover:opacity-90 focus-visible:outline-2 focus-visible:outline-ring";

/** What a modal notice or question shows. */
export interface ModalNoticeContent {
  /** The message itself, shown as the dialog's title. */
  message: string;
  /** A longer explanation below the message, for example the reason of a failure. */
  detail?: string;
}

export interface ModalNoticeProps {
  content: ModalNoticeContent | null;
  /** "notice" has one OK button; "question" has OK and Cancel. */
  kind: "notice" | "question";
  /** Called once with true for OK, false for Cancel, Escape or a click outside. */
  onClose: (confirmed: boolean) => void;
}

/** An in-page modal message box or question; open while it has content. */
export function ModalNotice({ content, kind, onClose }: ModalNoticeProps) {
  return (
    <Dialog.Root open={content !== null} onOpenChange={(open) => !open && onClose(false)}>
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 z-[60] bg-black/50" />
        <Dialog.Content
          role={kind === "question" ? "alertdialog" : "dialog"}
          className="fixed top-1/2 left-1/2 z-[60] grid w-[calc(100%-2rem)] max-w-[420px] -translate-x-1/2 -translate-y-1/2 gap-4 rounded-[var(--radius)] border border-border bg-background p-5 shadow-lg"
          onOpenAutoFocus={(event) => {
            // OK takes the focus, so Enter answers the box at once.
            event.preventDefault();
            (event.currentTarget as HTMLElement).querySelector<HTMLButtonElement>("[data-modal-ok]")?.focus();
          }}
        >
          <Dialog.Title className="text-base leading-snug font-medium break-words">{content?.message}</Dialog.Title>
          {content?.detail ? (
            <Dialog.Description className="text-sm break-words whitespace-pre-wrap text-muted-foreground">
              {content.detail}
            </Dialog.Description>
          ) : (
            <Dialog.Description className="sr-only">{content?.message}</Dialog.Description>
          )}
          <div className="flex justify-end gap-2">
            {kind === "question" && (
              <button type="button" className={BUTTON} onClick={() => onClose(false)}>
                Cancel
              </button>
            )}
            <button type="button" data-modal-ok="" className={PRIMARY_BUTTON} onClick={() => onClose(true)}>
              OK
            </button>
          </div>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
