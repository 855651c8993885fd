// The largest file the page hands to the host: the host takes at most 1 GiB as one upload,
// which is what its whole-file reads take (kMaxUploadBytes = kMaxWholeFileBytes; the table
// tests/fixtures/cases/upload_bound.json holds both sides to the number and the words). A
// chosen file over it is refused by its size, before the page reads it into memory and
// copies it for the host only to have it refused there.

/** The most bytes of one file the page hands to the host. */
export const MAX_UPLOAD_BYTES = 2 ** 30;

/** The host's words for a file over the bound, as its reads say them. */
export function fileTooLargeText(name: string): string {
  return `Cannot read "${name}": the file is larger than 1 GiB, the most a file read takes`;
}

/** Why a chosen file cannot be handed to the host, found from its size alone; null when it can. */
export function uploadRefusal(file: { name: string; size: number }): string | null {
  return file.size > MAX_UPLOAD_BYTES ? fileTooLargeText(file.name) : null;
}
