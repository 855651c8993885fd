import type { PartMatch, ProjectPayload } from "../model/types";
import { getOwn, keyedValues } from "../model/types";

/** Mapped, as the status bar counts it: the part's match is "matched", "partial" or "manual". */
export function isMappedMatch(match: PartMatch | undefined | null): boolean {
  const status = match?.status;
  return status === "matched" || status === "partial" || status === "manual";
}

export interface MatchSummary {
  /** Every instance. */
  instances: number;
  /** Instances whose part is mapped (status bar). */
  mapped: number;
  /** Instances whose part is not mapped, or missing. */
  unmapped: number;
  /** Instances whose part's status is exactly "matched" (the import logs' m). */
  matched: number;
  /** Instances whose active flag is true (the import logs' "active by PN"). */
  active: number;
}

/** The counts the status bar and the import log lines show. */
export function summarizeMatches(project: ProjectPayload | null | undefined): MatchSummary {
  const summary: MatchSummary = { instances: 0, mapped: 0, unmapped: 0, matched: 0, active: 0 };
  if (!project) return summary;
  for (const inst of keyedValues(project.instances)) {
    if (inst == null) continue;
    summary.instances++;
    const match = typeof inst.partId === "string" ? getOwn(project.parts, inst.partId)?.match : undefined;
    if (isMappedMatch(match)) summary.mapped++;
    else summary.unmapped++;
    if (match?.status === "matched") summary.matched++;
    if (inst.active === true) summary.active++;
  }
  return summary;
}
