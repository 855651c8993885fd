import * as Dialog from "@radix-ui/react-dialog";
import * as Tooltip from "@radix-ui/react-tooltip";
import type { MouseEvent } from "react";
import { openPath } from "../../lib/bridge";
import { APP_VERSION, BRAND_NAME, EDITION, PRODUCT_NAME } from "../../lib/edition";
import { ExternalLinkIcon, PersonIcon } from "./icons";
import { useIsDesktop } from "./useIsDesktop";
import { noticeFailure } from "./failureNotice";

export interface AboutDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  /** "检查更新": closes this dialog and opens the update dialog. */
  onCheckForUpdates: () => void;
}

export function AboutDialog({ open, onOpenChange, onCheckForUpdates }: AboutDialogProps) {
  const isDesktop = useIsDesktop();

  const openWebsite = (event: MouseEvent<HTMLAnchorElement>) => {
    if (!isDesktop) return;
    // The desktop window never leaves its own pages: the system browser opens the site.
    event.preventDefault();
    openPath(EDITION.websiteUrl).catch((error: unknown) => {
      console.error("Open company website failed:", error);
      noticeFailure("无法打开德拉沃官网");
    });
  };

  return (
    <Dialog.Root open={open} onOpenChange={onOpenChange}>
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 z-50 bg-black/50" />
        <Dialog.Content className="fixed top-1/2 left-1/2 z-50 grid w-[calc(100%-2rem)] max-w-[425px] -translate-x-1/2 -translate-y-1/2 gap-4 rounded-[var(--radius)] border border-border bg-background p-6 shadow-lg">
          <div className="flex flex-col gap-2">
            <Dialog.Title className="flex items-center gap-2 text-lg leading-none font-semibold">
              <img src="/logo.svg" alt="" className="h-[1em] w-[1em]" />
              About {PRODUCT_NAME}
            </Dialog.Title>
            <Dialog.Description className="text-sm text-muted-foreground">
              {PRODUCT_NAME} 由{BRAND_NAME}出品，将 PCB 设计数据转换为可直接用于热仿真的干净模型文件。
            </Dialog.Description>
          </div>
          <div className="flex items-center gap-2 text-sm">
            <span>Version</span>
            <span className="rounded-md bg-primary px-2 py-0.5 text-xs font-medium text-primary-foreground">
              v{APP_VERSION}
            </span>
            <button
              type="button"
              className="ml-auto rounded-md border border-border px-2 py-1 text-xs hover:bg-accent"
              onClick={onCheckForUpdates}
            >
              检查更新
            </button>
          </div>
          <div className="flex items-center gap-2 text-xs text-muted-foreground">
            <PersonIcon />
            <span>{BRAND_NAME}</span>
            <Tooltip.Root>
              <Tooltip.Trigger asChild>
                <a
                  href={EDITION.websiteUrl}
                  target="_blank"
                  rel="noreferrer noopener"
                  aria-label="访问德拉沃官网"
                  className="rounded p-0.5 hover:text-foreground"
                  onClick={openWebsite}
                >
                  <ExternalLinkIcon width={14} height={14} />
                </a>
              </Tooltip.Trigger>
              <Tooltip.Portal>
                <Tooltip.Content className="z-50 rounded-md bg-foreground px-2 py-1 text-xs text-background" sideOffset={4}>
                  访问德拉沃官网
                </Tooltip.Content>
              </Tooltip.Portal>
            </Tooltip.Root>
          </div>
          <div className="flex justify-end">
            <Dialog.Close asChild>
              <button type="button" className="rounded-md bg-primary px-4 py-2 text-sm text-primary-foreground hover:opacity-90">
                关闭
              </button>
            </Dialog.Close>
          </div>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
