/** Hands the thread back to the page (input, drawing) and resumes as soon as it is free. */
export function yieldToPage(): Promise<void> {
  return new Promise((resolve) => {
    if (typeof MessageChannel !== "function") {
      setTimeout(resolve, 0);
      return;
    }
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      resolve();
    };
    channel.port2.postMessage(null);
  });
}

/** How long work in steps holds the page's thread before it gives the page its turn. */
export const PAGE_TURN_MS = 8;

/**
 * Runs work written as steps (a generator that yields between them) to its end, giving the
 * page its turn whenever the steps since the last turn took `turnMs`; answers what the steps
 * return. Work that ends within one turn never waits.
 */
export async function runInTurns<T>(
  steps: Iterator<unknown, T>,
  pause: () => Promise<void> = yieldToPage,
  turnMs = PAGE_TURN_MS,
): Promise<T> {
  let turnStart = performance.now();
  for (;;) {
    const step = steps.next();
    if (step.done) return step.value;
    if (performance.now() - turnStart >= turnMs) {
      await pause();
      turnStart = performance.now();
    }
  }
}

/** Runs work written as steps to its end at once (where nothing else waits for the thread). */
export function runAtOnce<T>(steps: Iterator<unknown, T>): T {
  for (;;) {
    const step = steps.next();
    if (step.done) return step.value;
  }
}
