import { useEffect } from "react";
import { toast } from "sonner";
import { isDesktopHost, takeSetAsideNotes } from "../../lib/bridge";

/** The title of the notice that says a damaged settings file or workspace index was set aside. */
export const SET_ASIDE_NOTICE_TITLE = "A damaged file was set aside";

/**
 * Inside the desktop host, says each damaged settings file or workspace index that the
 * host set aside, with the host's sentence naming the file and the copy it kept. The host
 * hands each sentence out once, so the notice is shown once whichever page asks first,
 * also when that page is left before the answer; a failure is silent (the log has the line).
 */
export function useSetAsideNotice(): void {
  useEffect(() => {
    if (!isDesktopHost()) return;
    takeSetAsideNotes().then(
      (notes) => {
        if (!Array.isArray(notes)) return;
        for (const note of notes) toast.warning(SET_ASIDE_NOTICE_TITLE, { description: note });
      },
      () => {},
    );
  }, []);
}
