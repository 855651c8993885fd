// The diagnostics dialog: the problems of the last import with their source and place, a
// few facts of the files read, and "Export JSON".
import * as Dialog from "@radix-ui/react-dialog";
import { describeDiagnosticsCounts } from "../../lib/idf";
import { cx } from "../shell/cx";
import type { DiagnosticsViewData, DiagnosticsViewIssue } from "../../lib/import";

export interface DiagnosticsPanelProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  data: DiagnosticsViewData | null | undefined;
  onExport: (data: DiagnosticsViewData) => void;
}

const BOX_TINT: Record<string, string> = {
  error: "border-red-300 bg-red-50 dark:border-red-900 dark:bg-red-950/40",
  warning: "border-amber-300 bg-amber-50 dark:border-amber-900 dark:bg-amber-950/40",
};
const INFO_TINT = "border-blue-300 bg-blue-50 dark:border-blue-900 dark:bg-blue-950/40";

const LEVEL_BADGE: Record<string, string> = {
  error: "border-transparent bg-destructive text-white",
  warning: "border-transparent bg-muted text-foreground",
};
const OUTLINE_BADGE = "border-border text-foreground";

function Badge({ className, children }: { className: string; children: string }) {
  return <span className={cx("inline-flex items-center rounded-md border px-1.5 py-0.5 text-xs font-medium", className)}>{children}</span>;
}

function IssueEntry({ issue }: { issue: DiagnosticsViewIssue }) {
  return (
    <li className={cx("rounded-md border p-2", BOX_TINT[issue.level] ?? INFO_TINT)}>
      <div className="flex flex-wrap items-center gap-1.5">
        <Badge className={OUTLINE_BADGE}>{issue.source}</Badge>
        <Badge className={LEVEL_BADGE[issue.level] ?? OUTLINE_BADGE}>{issue.level.toUpperCase()}</Badge>
        <Badge className={OUTLINE_BADGE}>{issue.code}</Badge>
        {issue.location && <span className="text-xs text-muted-foreground">{issue.location}</span>}
      </div>
      <p className="mt-1 text-sm break-words">{issue.message}</p>
    </li>
  );
}

export function DiagnosticsPanel({ open, onOpenChange, data, onExport }: DiagnosticsPanelProps) {
  const issues = data?.issues ?? [];
  const metadata = data?.metadata ?? [];
  return (
    <Dialog.Root open={open} onOpenChange={onOpenChange}>
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 z-50 bg-black/50" />
        <Dialog.Content className="fixed top-1/2 left-1/2 z-50 flex max-h-[90vh] w-[50vw] max-w-[calc(100vw-2rem)] min-w-[min(900px,calc(100vw-2rem))] -translate-x-1/2 -translate-y-1/2 flex-col gap-4 rounded-[var(--radius)] border border-border bg-background p-6 shadow-lg">
          <div className="flex flex-col gap-1">
            <Dialog.Title className="text-lg leading-none font-semibold">{data?.title ?? "Diagnostics"}</Dialog.Title>
            <Dialog.Description className="text-sm text-muted-foreground">{describeDiagnosticsCounts(data)}</Dialog.Description>
          </div>

          {metadata.length > 0 && (
            <dl className="grid grid-cols-[max-content_minmax(0,1fr)] gap-x-4 gap-y-1 text-sm">
              {metadata.map((row) => (
                <div key={row.label} className="contents">
                  <dt className="text-muted-foreground">{row.label}:</dt>
                  <dd className="truncate" title={row.value}>
                    {row.value}
                  </dd>
                </div>
              ))}
            </dl>
          )}

          <div className="max-h-[55vh] overflow-y-auto">
            {issues.length === 0 ? (
              // A view with a status has said why above.
              data?.status === undefined && <p className="text-sm text-muted-foreground">No diagnostics issues.</p>
            ) : (
              <ul className="flex flex-col gap-2">
                {issues.map((issue, index) => (
                  <IssueEntry key={index} issue={issue} />
                ))}
              </ul>
            )}
          </div>

          <div className="flex justify-end gap-2">
            <Dialog.Close asChild>
              <button type="button" className="h-8 rounded-md border border-border px-3 text-sm hover:bg-accent">
                Close
              </button>
            </Dialog.Close>
            <button
              type="button"
              className="h-8 rounded-md bg-primary px-3 text-sm text-primary-foreground hover:opacity-90 disabled:pointer-events-none disabled:opacity-50"
              disabled={!data}
              onClick={() => data && onExport(data)}
            >
              Export JSON
            </button>
          </div>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
