import * as Dialog from "@radix-ui/react-dialog";
import { useCallback, useEffect, useRef, useState } from "react";
import { appendLog, checkLatestRelease, errorText, isDesktopHost, openPath } from "../../lib/bridge";
import type { UpdateCheckResult } from "../../lib/bridge";
import { APP_VERSION, EDITION } from "../../lib/edition";
import type { UpdateDialogProps } from "../shell/shellServices";
import {
  describeCheckFailure,
  formatInstallerSize,
  formatPublishedAt,
  isHttpsAddress,
  updateDialogMessages,
} from "./updateDialogText";

export type UpdateDialogState =
  | { kind: "idle" }
  | { kind: "checking" }
  | { kind: "done"; result: UpdateCheckResult }
  | { kind: "failed"; message: string };

const IDLE: UpdateDialogState = { kind: "idle" };

async function runCheck(): Promise<UpdateDialogState> {
  const messages = updateDialogMessages();
  if (!isDesktopHost()) return { kind: "failed", message: messages.desktopOnly };
  try {
    return { kind: "done", result: await checkLatestRelease() };
  } catch (error) {
    const failure = describeCheckFailure(error, messages);
    // The transport's own words are for the log; the dialog says what they mean.
    console.error("Update check failed:", error);
    appendLog("error", `[Update] Update check failed: ${failure.detail}`).catch(() => undefined);
    return { kind: "failed", message: failure.sentence };
  }
}

/** "检查更新": runs a fresh check each time it opens and offers the download. */
export function UpdateDialog({ open, onOpenChange }: UpdateDialogProps) {
  const [state, setState] = useState<UpdateDialogState>(IDLE);
  // Each run has a number; an outcome counts only while its run is the latest one of an
  // open dialog, so closing (or a later run) drops it.
  const latestRun = useRef(0);

  const startRun = useCallback(() => {
    const run = ++latestRun.current;
    void runCheck().then((outcome) => {
      if (run === latestRun.current) setState(outcome);
    });
  }, []);

  useEffect(() => {
    if (open) {
      startRun();
      // Leaving (closing or unmounting) drops the answer of a check still running.
      return () => {
        latestRun.current += 1;
      };
    }
    setState(IDLE);
    return undefined;
  }, [open, startRun]);

  const recheck = () => {
    setState({ kind: "checking" });
    startRun();
  };

  const download = (result: UpdateCheckResult) => {
    const messages = updateDialogMessages();
    const address = result.downloadUrl || EDITION.websiteUrl;
    if (!isHttpsAddress(address)) {
      setState({ kind: "failed", message: messages.openFailed + messages.notHttps });
      return;
    }
    if (!isDesktopHost()) {
      window.open(address, "_blank", "noopener,noreferrer");
      return;
    }
    openPath(address).catch((error: unknown) => {
      setState({ kind: "failed", message: messages.openFailed + errorText(error) });
    });
  };

  const busy = state.kind === "idle" || state.kind === "checking";
  const update = state.kind === "done" && state.result.updateAvailable ? state.result : null;

  return (
    <Dialog.Root open={open} onOpenChange={onOpenChange}>
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 z-50 bg-black/50" />
        <Dialog.Content className="fixed top-1/2 left-1/2 z-50 grid w-[calc(100%-2rem)] max-w-[480px] -translate-x-1/2 -translate-y-1/2 gap-4 rounded-[var(--radius)] border border-border bg-background p-6 shadow-lg">
          <div className="flex flex-col gap-2">
            <Dialog.Title className="text-lg leading-none font-semibold">检查更新</Dialog.Title>
            <Dialog.Description className="text-sm text-muted-foreground">当前版本 v{APP_VERSION}</Dialog.Description>
          </div>
          <div className="text-sm">
            {busy && <p className="text-muted-foreground">正在检查更新…</p>}
            {state.kind === "failed" && <p className="text-muted-foreground break-words">{state.message}</p>}
            {state.kind === "done" && !state.result.updateAvailable && <p>已是最新版本 v{state.result.latestVersion}</p>}
            {update && <UpdateDetails result={update} />}
          </div>
          <div className="flex items-center gap-2">
            <button
              type="button"
              disabled={busy}
              onClick={recheck}
              className="rounded-md border border-border px-3 py-2 text-sm hover:bg-accent disabled:pointer-events-none disabled:opacity-50"
            >
              重新检查
            </button>
            <div className="ml-auto flex gap-2">
              {update && (
                <button
                  type="button"
                  onClick={() => download(update)}
                  className="rounded-md bg-primary px-4 py-2 text-sm text-primary-foreground hover:opacity-90"
                >
                  前往下载
                </button>
              )}
              <Dialog.Close asChild>
                <button type="button" className="rounded-md bg-muted px-4 py-2 text-sm hover:bg-accent">
                  关闭
                </button>
              </Dialog.Close>
            </div>
          </div>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}

function UpdateDetails({ result }: { result: UpdateCheckResult }) {
  const published = formatPublishedAt(result.publishedAt);
  const size = formatInstallerSize(result.size);
  return (
    <div className="flex flex-col gap-3">
      <div className="flex flex-wrap items-center gap-2">
        <span className="font-medium">发现新版本</span>
        <span className="rounded-md bg-muted px-2 py-0.5 text-xs font-medium text-accent-foreground">
          v{result.latestVersion}
        </span>
        {result.upgradeRequired && (
          <span className="rounded-md bg-destructive px-2 py-0.5 text-xs font-medium text-white">建议尽快升级</span>
        )}
        {published && <span className="text-xs text-muted-foreground">发布于 {published}</span>}
      </div>
      {result.notes !== "" && (
        <div className="max-h-48 overflow-y-auto rounded-md border border-border p-3 text-sm whitespace-pre-wrap">
          {result.notes}
        </div>
      )}
      {result.filename !== null && (
        <p className="break-all text-xs text-muted-foreground">
          安装包：{result.filename}
          {size}
        </p>
      )}
      {result.sha256 !== null && <p className="break-all text-xs text-muted-foreground">SHA-256：{result.sha256}</p>}
    </div>
  );
}
