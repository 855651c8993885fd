// Where the desktop host saved each download. The host chooses the file in the Downloads
// folder, under a free name (" (1)" when the suggested one is taken), and says so with its
// "download-destination" event; the tracker pairs each download the page starts with that
// answer, so the notice names the file actually written.
import { DOWNLOAD_DESTINATION_EVENT, isDesktopHost, listenHostEvent } from "../../lib/bridge";

/** Where the host saved a download the page suggested under `suggestedName`. */
export interface DownloadDestination {
  suggestedName: string;
  path: string;
}

/** How long a download waits for the host's answer; after that it counts as unanswered. */
export const DESTINATION_WAIT_MS = 5000;

function readDestination(payload: unknown): DownloadDestination | null {
  if (typeof payload !== "object" || payload === null) return null;
  const { suggestedName, path } = payload as Record<string, unknown>;
  return typeof suggestedName === "string" && typeof path === "string" && path.length > 0 ? { suggestedName, path } : null;
}

interface Ticket {
  fileName: string;
  answered: boolean;
  /** A notice waits for this one's answer. */
  claimed: boolean;
  destination: Promise<DownloadDestination | null>;
  settle: (destination: DownloadDestination | null) => void;
}

export interface DownloadTracker {
  /** Resolves once the host's answers are heard: true, or false where they cannot be. */
  ready(): Promise<boolean>;
  isReady(): boolean;
  /** A download of `fileName` starts now. */
  expect(fileName: string): void;
  /**
   * Where the latest download of `fileName` went, once the host says; null when it did not
   * say within the wait or no such download was started. Each download is answered once.
   */
  destinationOf(fileName: string): Promise<DownloadDestination | null>;
}

export function createDownloadTracker(
  listen: (handler: (payload: unknown) => void) => Promise<unknown>,
  waitMs: number = DESTINATION_WAIT_MS,
): DownloadTracker {
  // Downloads not yet both answered and claimed by a notice, oldest first.
  let tickets: Ticket[] = [];
  let listening: Promise<boolean> | null = null;
  let ready = false;
  const drop = (ticket: Ticket) => {
    tickets = tickets.filter((candidate) => candidate !== ticket);
  };

  // The host answers downloads of one name in the order they started.
  const heard = (payload: unknown) => {
    const destination = readDestination(payload);
    if (!destination) return;
    const ticket = tickets.find((candidate) => !candidate.answered && candidate.fileName === destination.suggestedName);
    if (!ticket) return;
    ticket.answered = true;
    ticket.settle(destination);
    if (ticket.claimed) drop(ticket);
  };

  return {
    ready() {
      listening ??= listen(heard).then(
        () => (ready = true),
        () => false,
      );
      return listening;
    },
    isReady: () => ready,
    expect(fileName) {
      let settle!: (destination: DownloadDestination | null) => void;
      const destination = new Promise<DownloadDestination | null>((resolve) => (settle = resolve));
      const ticket: Ticket = { fileName, answered: false, claimed: false, destination, settle };
      tickets.push(ticket);
      setTimeout(() => {
        if (!ticket.answered) ticket.settle(null);
        ticket.answered = true;
        drop(ticket);
      }, waitMs);
    },
    destinationOf(fileName) {
      const ticket = tickets.findLast((candidate) => !candidate.claimed && candidate.fileName === fileName);
      if (!ticket) return Promise.resolve(null);
      // Claimed: a later download of the same name gets a notice of its own.
      ticket.claimed = true;
      if (ticket.answered) drop(ticket);
      return ticket.destination;
    },
  };
}

const tracker = createDownloadTracker((handler) => listenHostEvent(DOWNLOAD_DESTINATION_EVENT, handler));

/** Starts hearing the host's answers (early, so the first download need not wait); resolves once they are heard. */
export function watchDownloadDestinations(): Promise<boolean> {
  return isDesktopHost() ? tracker.ready() : Promise.resolve(false);
}

export const isWatchingDownloads = (): boolean => tracker.isReady();

/** A download of `fileName` starts now (desktop host only). */
export const expectDownload = (fileName: string): void => tracker.expect(fileName);

/** Where the host saved the latest download of `fileName`; null outside the desktop host or without an answer. */
export function downloadDestinationOf(fileName: string): Promise<DownloadDestination | null> {
  return isDesktopHost() ? tracker.destinationOf(fileName) : Promise.resolve(null);
}
