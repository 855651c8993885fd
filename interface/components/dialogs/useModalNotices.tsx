import { useCallback, useRef, useState } from "react";
import type { ReactNode } from "react";
import { ModalNotice } from "./ModalNotice";
import type { ModalNoticeContent } from "./ModalNotice";

interface Pending {
  kind: "notice" | "question";
  content: ModalNoticeContent;
  resolve: (confirmed: boolean) => void;
}

export interface ModalNotices {
  /** Shows a message box with one OK button; resolves when it is closed. */
  notify: (message: string, detail?: string) => Promise<void>;
  /** Asks a question with OK and Cancel; resolves true for OK. */
  ask: (message: string, detail?: string) => Promise<boolean>;
  /** The dialog element; the page renders it once. */
  element: ReactNode;
}

/**
 * In-page message boxes and questions for a page, one at a time. A new one while another is
 * open closes the first as cancelled, so every caller gets its answer.
 */
export function useModalNotices(): ModalNotices {
  const [pending, setPending] = useState<Pending | null>(null);
  const pendingRef = useRef<Pending | null>(null);

  const open = useCallback((kind: Pending["kind"], content: ModalNoticeContent) => {
    return new Promise<boolean>((resolve) => {
      pendingRef.current?.resolve(false);
      const next = { kind, content, resolve };
      pendingRef.current = next;
      setPending(next);
    });
  }, []);

  const close = useCallback((confirmed: boolean) => {
    const current = pendingRef.current;
    pendingRef.current = null;
    setPending(null);
    current?.resolve(confirmed);
  }, []);

  const notify = useCallback(
    async (message: string, detail?: string) => {
      await open("notice", { message, detail });
    },
    [open],
  );
  const ask = useCallback((message: string, detail?: string) => open("question", { message, detail }), [open]);

  const element = <ModalNotice kind={pending?.kind ?? "notice"} content={pending?.content ?? null} onClose={close} />;
  return { notify, ask, element };
}
