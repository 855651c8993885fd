// What the update dialog shows, as plain functions of the check's answer.

import { isIntlEdition } from "../../lib/edition";

export interface UpdateDialogMessages {
  desktopOnly: string;
  generic: string;
  openFailed: string;
  notHttps: string;
}

const MESSAGES: Readonly<Record<"cn" | "intl", UpdateDialogMessages>> = {
  cn: {
    desktopOnly: "检查更新仅在 Ostravane 桌面版中可用。",
    generic: "操作失败，请稍后重试。",
    openFailed: "打开下载链接失败：",
    notHttps: "下载地址不是 https 地址，已拒绝打开。",
  },
  intl: {
    desktopOnly: "Checking for updates is only available in the Ostravane desktop app.",
    generic: "Something went wrong. Try again shortly.",
    openFailed: "Failed to open the download link: ",
    notHttps: "the download address is not an https address and was not opened.",
  },
};

/** The dialog's error texts of this build's edition. */
export function updateDialogMessages(): UpdateDialogMessages {
  return isIntlEdition() ? MESSAGES.intl : MESSAGES.cn;
}

function nonBlank(text: unknown): string | null {
  return typeof text === "string" && text.trim() !== "" ? text.trim() : null;
}

/**
 * The text of a failed check: a `ServiceError`'s message, else the error
 * itself when it is a text, else a thrown error's message, else the generic text.
 */
export function checkFailureMessage(error: unknown, generic: string): string {
  if (error !== null && typeof error === "object") {
    const message = nonBlank((error as { message?: unknown }).message);
    if (message) return message;
  }
  return nonBlank(error) ?? generic;
}

/** "发布于" date: nothing for an empty text, a zh-CN date for a date, else the text as written. */
export function formatPublishedAt(publishedAt: string | null): string | null {
  if (publishedAt === null || publishedAt === "") return null;
  const time = Date.parse(publishedAt);
  if (Number.isNaN(time)) return publishedAt;
  return new Date(time).toLocaleDateString("zh-CN");
}

/** "（1.0 MB）" for a positive size, else nothing. */
export function formatInstallerSize(size: number | null): string | null {
  if (typeof size !== "number" || !(size > 0)) return null;
  return `（${(size / 1024 / 1024).toFixed(1)} MB）`;
}

/** Only https addresses are handed to the system's browser. */
export function isHttpsAddress(address: string): boolean {
  try {
    return new URL(address).protocol === "https:";
  } catch {
    return false;
  }
}
