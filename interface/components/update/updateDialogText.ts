// What the update dialog shows, as plain functions of the check's answer.

import { WEBSITE_URLS, isIntlEdition } from "../../lib/edition";

/** The maker's web address as a sentence names it: without the scheme and a final "/". */
function addressShown(url: string): string {
  return url.replace(/^https?:\/\//, "").replace(/\/$/, "");
}

export interface UpdateDialogMessages {
  desktopOnly: string;
  generic: string;
  openFailed: string;
  notHttps: string;
  /** The network failures of a check, in sentences (the transport's own text goes to the log). */
  unreachable: string;
  noAnswer: string;
  /** {status} is the HTTP status number. */
  badStatus: string;
  insecure: string;
  notSigned: string;
}

const MESSAGES: Readonly<Record<"cn" | "intl", UpdateDialogMessages>> = {
  cn: {
    desktopOnly: "检查更新仅在 Ostravane 桌面版中可用。",
    generic: "操作失败，请稍后重试。",
    openFailed: "打开下载链接失败：",
    notHttps: "下载地址不是 https 地址，已拒绝打开。",
    unreachable: "无法连接更新服务器，请检查网络连接后重试。",
    noAnswer: "更新服务器没有应答，请稍后重试。",
    badStatus: "更新服务器暂时无法提供版本信息（HTTP {status}），请稍后重试。",
    insecure: "无法与更新服务器建立安全连接，已停止检查。",
    // Where the official installer is: the check stopped, so the dialog offers no download.
    notSigned: `版本信息没有有效的签名，已拒绝。请从德拉沃官网（${addressShown(WEBSITE_URLS.cn)}）下载官方安装包。`,
  },
  intl: {
    desktopOnly: "Checking for updates is only available in the Ostravane desktop app.",
    generic: "Something went wrong. Try again shortly.",
    openFailed: "Failed to open the download link: ",
    notHttps: "the download address is not an https address and was not opened.",
    unreachable: "The update server cannot be reached. Check the network connection and try again.",
    noAnswer: "The update server did not answer. Try again later.",
    badStatus: "The update server could not give the release information (HTTP {status}). Try again later.",
    insecure: "No secure connection to the update server could be made, so the check was stopped.",
    notSigned: `The release information does not carry a valid signature and was refused. Download the official installer from ${addressShown(WEBSITE_URLS.intl)}.`,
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

export interface CheckFailure {
  /** What the dialog says. */
  sentence: string;
  /** What the log keeps: the error's code and its text as the check gave them. */
  detail: string;
}

// The transport's texts (libcurl's) by what they mean to the user, first match wins.
const NETWORK_FAILURES: readonly [RegExp, keyof UpdateDialogMessages][] = [
  [/timed? ?out/i, "noAnswer"],
  [/SSL|TLS|certificate/i, "insecure"],
];

function errorCode(error: unknown): string | null {
  if (error === null || typeof error !== "object") return null;
  const code = (error as { code?: unknown }).code;
  return typeof code === "string" ? code : null;
}

/**
 * A failed check as the dialog says it, and the detail for the log. A network failure or an
 * unsigned answer becomes a sentence of the edition's language; the other failures of the
 * check are sentences already and are shown as they are (`checkFailureMessage`).
 */
export function describeCheckFailure(error: unknown, messages: UpdateDialogMessages): CheckFailure {
  const shown = checkFailureMessage(error, messages.generic);
  const code = errorCode(error);
  const detail = code ? `${code}: ${shown}` : shown;
  if (code === "SIGNATURE_INVALID") return { sentence: messages.notSigned, detail };
  if (code !== "NETWORK_ERROR") return { sentence: shown, detail };
  const status = /\bHTTP (\d{3})\b/.exec(shown);
  if (status) return { sentence: messages.badStatus.replace("{status}", status[1]), detail };
  const known = NETWORK_FAILURES.find(([pattern]) => pattern.test(shown));
  return { sentence: messages[known ? known[1] : "unreachable"], detail };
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
