// Where the desktop host saved each download, and whether it was written. The host chooses
// the file in the Downloads folder, under a free name (" (1)" when the suggested one is
// taken), and says so with its "download-destination" event; once the download has ended
// it says with "download-end" whether the file is whole on disk or why it is not. The
// tracker pairs each download the page starts with those answers, so the notice names the
// file actually written, and only a file written whole is announced.
import { DOWNLOAD_DESTINATION_EVENT, DOWNLOAD_END_EVENT, isDesktopHost, listenHostEvent } from "../../lib/bridge";

/** Where the host saved a download the page suggested under `suggestedName`. */
export interface DownloadDestination {
  suggestedName: string;
  path: string;
}

/** How a download ended: its file whole at `path`, not written (the host's words why), or no word from the host. */
export type DownloadOutcome = { kind: "written"; path: string } | { kind: "failed"; reason: string } | { kind: "unanswered" };

/** How long a download waits for the host's first answer; after that it counts as unanswered. */
export const DESTINATION_WAIT_MS = 15000;

function readDestination(payload: unknown): DownloadDestination | null {
  if (typeof payload !== "object" || payload === null) return null;
  const { suggestedName, path } = payload as Record<string, unknown>;
  return typeof suggestedName === "string" && typeof path === "string" && path.length > 0 ? { suggestedName, path } : null;
}

interface DownloadEnd {
  suggestedName: string;
  path: string;
  failure: string | null;
}

function readEnd(payload: unknown): DownloadEnd | null {
  if (typeof payload !== "object" || payload === null) return null;
  const { suggestedName, path, failure } = payload as Record<string, unknown>;
  if (typeof suggestedName !== "string" || typeof path !== "string") return null;
  if (failure !== null && typeof failure !== "string") return null;
  return { suggestedName, path, failure };
}

interface Ticket {
  fileName: string;
  /** Where the host put it, once it said. */
  path: string | null;
  answered: boolean;
  ended: boolean;
  /** A notice waits for this one's answer. */
  claimed: boolean;
  destination: Promise<DownloadDestination | null>;
  settle: (destination: DownloadDestination | null) => void;
  finish: (outcome: DownloadOutcome) => void;
}

export interface DownloadTracker {
  /** Resolves once the host's answers are heard: true, or false where they cannot be. */
  ready(): Promise<boolean>;
  isReady(): boolean;
  /** A download of `fileName` starts now; resolves once the host says how it ended (or said nothing within the wait). */
  expect(fileName: string): Promise<DownloadOutcome>;
  /**
   * Where the latest download of `fileName` went, once the host says; null when it did not
   * say within the wait or no such download was started. Each download is answered once.
   */
  destinationOf(fileName: string): Promise<DownloadDestination | null>;
}

/** The host's two events, each handed to its handler. */
export type DownloadEventsListener = (onDestination: (payload: unknown) => void, onEnd: (payload: unknown) => void) => Promise<unknown>;

export function createDownloadTracker(listen: DownloadEventsListener, waitMs: number = DESTINATION_WAIT_MS): DownloadTracker {
  // Downloads not yet both ended and claimed by a notice, oldest first.
  let tickets: Ticket[] = [];
  let listening: Promise<boolean> | null = null;
  let ready = false;
  const drop = (ticket: Ticket) => {
    tickets = tickets.filter((candidate) => candidate !== ticket);
  };
  // An ended download stays for its notice a while; one that no notice asks for then goes.
  const ended = (ticket: Ticket, outcome: DownloadOutcome) => {
    if (ticket.ended) return;
    ticket.ended = true;
    ticket.finish(outcome);
    if (ticket.claimed) drop(ticket);
    else setTimeout(() => drop(ticket), waitMs);
  };

  // The host answers downloads of one name in the order they started.
  const heardDestination = (payload: unknown) => {
    const destination = readDestination(payload);
    if (!destination) return;
    const ticket = tickets.find((candidate) => !candidate.answered && candidate.fileName === destination.suggestedName);
    if (!ticket) return;
    ticket.answered = true;
    ticket.path = destination.path;
    ticket.settle(destination);
  };

  // An end names the file the destination named; one refused before a file was chosen names none.
  const heardEnd = (payload: unknown) => {
    const end = readEnd(payload);
    if (!end) return;
    const ticket =
      (end.path ? tickets.find((candidate) => !candidate.ended && candidate.path === end.path) : undefined) ??
      tickets.find((candidate) => !candidate.ended && !candidate.answered && candidate.fileName === end.suggestedName);
    if (!ticket) return;
    if (!ticket.answered) {
      ticket.answered = true;
      ticket.settle(null);
    }
    ended(ticket, end.failure === null ? { kind: "written", path: ticket.path ?? end.path } : { kind: "failed", reason: end.failure });
  };

  return {
    ready() {
      listening ??= listen(heardDestination, heardEnd).then(
        () => (ready = true),
        () => false,
      );
      return listening;
    },
    isReady: () => ready,
    expect(fileName) {
      let settle!: (destination: DownloadDestination | null) => void;
      const destination = new Promise<DownloadDestination | null>((resolve) => (settle = resolve));
      let finish!: (outcome: DownloadOutcome) => void;
      const outcome = new Promise<DownloadOutcome>((resolve) => (finish = resolve));
      const ticket: Ticket = { fileName, path: null, answered: false, ended: false, claimed: false, destination, settle, finish };
      tickets.push(ticket);
      // Once the host has chosen the file, its end is waited for however long the writing takes.
      setTimeout(() => {
        if (ticket.answered) return;
        ticket.answered = true;
        ticket.settle(null);
        ended(ticket, { kind: "unanswered" });
      }, waitMs);
      return outcome;
    },
    destinationOf(fileName) {
      const ticket = tickets.findLast((candidate) => !candidate.claimed && candidate.fileName === fileName);
      if (!ticket) return Promise.resolve(null);
      // Claimed: a later download of the same name gets a notice of its own.
      ticket.claimed = true;
      if (ticket.ended) drop(ticket);
      return ticket.destination;
    },
  };
}

const tracker = createDownloadTracker((onDestination, onEnd) =>
  Promise.all([listenHostEvent(DOWNLOAD_DESTINATION_EVENT, onDestination), listenHostEvent(DOWNLOAD_END_EVENT, onEnd)]),
);

/** Starts hearing the host's answers (early, so the first download need not wait); resolves once they are heard. */
export function watchDownloadDestinations(): Promise<boolean> {
  return isDesktopHost() ? tracker.ready() : Promise.resolve(false);
}

export const isWatchingDownloads = (): boolean => tracker.isReady();

/** A download of `fileName` starts now (desktop host only); resolves once the host says how it ended. */
export const expectDownload = (fileName: string): Promise<DownloadOutcome> => tracker.expect(fileName);

/** Where the host saved the latest download of `fileName`; null outside the desktop host or without an answer. */
export function downloadDestinationOf(fileName: string): Promise<DownloadDestination | null> {
  return isDesktopHost() ? tracker.destinationOf(fileName) : Promise.resolve(null);
}
