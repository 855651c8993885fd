// The library match of a part as a small outlined badge; no part or no match reads "Unmatched".
import type { PartDefinition, PartMatchStatus } from "../../lib/model";
import { cx } from "../shell/cx";

const BADGES: Record<PartMatchStatus, { label: string; className: string }> = {
  matched: { label: "Matched", className: "border-green-600 bg-green-50 text-green-700" },
  partial: { label: "Partial", className: "border-amber-500 bg-amber-50 text-amber-700" },
  manual: { label: "Manual", className: "border-sky-500 bg-sky-50 text-sky-700" },
  unmatched: { label: "Unmatched", className: "border-neutral-300 bg-neutral-50 text-muted-foreground" },
};

export function MatchStatusBadge({ part }: { part: PartDefinition | null | undefined }) {
  const status = part?.match?.status;
  const badge = (status && BADGES[status]) || BADGES.unmatched;
  return (
    <span data-testid="match-status" className={cx("inline-flex shrink-0 items-center rounded-full border px-2 py-0.5 text-xs font-medium", badge.className)}>
      {badge.label}
    </span>
  );
}
