// The diagnostics line of a file whose bytes are not UTF-8 and were read as Windows-1252
// (lib/core/textEncoding.ts), in the words of both format readers.

import type { TextEncoding } from "../core/textEncoding";
import type { ImportIssue } from "./issues";

/** The diagnostics line of a file read as Windows-1252, naming it when `fileName` is given. */
export function windows1252Issue(fileName?: string): ImportIssue {
  return {
    level: "warning",
    code: "TEXT_ENCODING_WINDOWS_1252",
    message: `${fileName === undefined ? "File" : `File ${fileName}`} is not valid UTF-8; read as Windows-1252`,
  };
}

/** `windows1252Issue` of a file (the one whose diagnostics it heads) read as Windows-1252; none for UTF-8. */
export function textEncodingIssue(encoding: TextEncoding | undefined): ImportIssue | null {
  return encoding === "windows-1252" ? windows1252Issue() : null;
}
