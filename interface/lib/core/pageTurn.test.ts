import { afterEach, describe, expect, it, vi } from "vitest";
import { runAtOnce, runInTurns } from "./pageTurn";

afterEach(() => vi.restoreAllMocks());

/** Steps that each take `ms` on the page's clock and log themselves; they return their count. */
function* steps(count: number, ms: number, log: string[], clock: { now: number }): Generator<void, number> {
  for (let index = 0; index < count; index += 1) {
    clock.now += ms;
    log.push(`step ${index}`);
    if (index < count - 1) yield;
  }
  return count;
}

describe("runInTurns", () => {
  it.each<[string, number, number, string[]]>([
    ["short steps within one turn never wait", 5, 1, ["step 0", "step 1", "step 2", "step 3", "step 4"]],
    ["steps of 3 ms give a turn after each third", 7, 3, ["step 0", "step 1", "step 2", "turn", "step 3", "step 4", "step 5", "turn", "step 6"]],
    ["a step longer than a turn is followed by one", 2, 20, ["step 0", "turn", "step 1"]],
  ])("%s", async (_name, count, ms, expected) => {
    const clock = { now: 0 };
    vi.spyOn(performance, "now").mockImplementation(() => clock.now);
    const log: string[] = [];
    const pause = async () => void log.push("turn");
    await expect(runInTurns(steps(count, ms, log, clock), pause, 8)).resolves.toBe(count);
    expect(log).toEqual(expected);
  });

  it("passes a step's failure on and runs no further step", async () => {
    const log: string[] = [];
    function* failing(): Generator<void, void> {
      log.push("first");
      yield;
      throw new Error("bad entry");
    }
    await expect(runInTurns(failing(), async () => {})).rejects.toThrow("bad entry");
    expect(log).toEqual(["first"]);
  });
});

describe("runAtOnce", () => {
  it("runs every step without a turn and answers what they return", () => {
    const log: string[] = [];
    expect(runAtOnce(steps(3, 50, log, { now: 0 }))).toBe(3);
    expect(log).toEqual(["step 0", "step 1", "step 2"]);
  });
});
