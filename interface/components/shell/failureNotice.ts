// A failure or warning the user must know about: on screen as a notice, and in the log as
// one line ("title: description"), so the log tells what the screen told. Flows that write
// a log line of their own beside their notice keep doing so; every other notice of a
// failure goes through here.
import { toast as sonnerToast } from "sonner";
import { appendLog, type LogLevel } from "../../lib/bridge";
import type { AddLog } from "./shellServices";

export interface NoticeToasts {
  error(title: string, options?: { description?: string }): unknown;
  warning?(title: string, options?: { description?: string }): unknown;
}

export interface FailureNoticeOptions {
  /** The flow's own log; else the log file through the host. */
  addLog?: AddLog;
  toast?: NoticeToasts;
}

/** A line of the log file through the host, without waiting; a line not written is told in the console only. */
export function hostLog(message: string, level: LogLevel = "info"): void {
  // The notice is on screen already; a log that cannot be written must not hide it.
  appendLog(level, message).catch((error: unknown) => console.error("Log line not written:", error));
}

function noticeLine(title: string, description: string | undefined): string {
  return description ? `${title}: ${description}` : title;
}

/** An error notice and its log line at level error. */
export function noticeFailure(title: string, description?: string, options: FailureNoticeOptions = {}): void {
  (options.addLog ?? hostLog)(noticeLine(title, description), "error");
  const toasts = options.toast ?? sonnerToast;
  if (description === undefined) toasts.error(title);
  else toasts.error(title, { description });
}

/** A warning notice and its log line at level warning. */
export function noticeWarning(title: string, description?: string, options: FailureNoticeOptions = {}): void {
  (options.addLog ?? hostLog)(noticeLine(title, description), "warning");
  const toasts = options.toast?.warning ? options.toast : sonnerToast;
  if (description === undefined) toasts.warning?.(title);
  else toasts.warning?.(title, { description });
}
