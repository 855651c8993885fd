// Tests' reader of a zip's entry times: the DOS date and time of every central-directory
// record, read from the bytes as the format lays them out (an independent reading, not the
// writer's own).

export interface ZipEntryTime {
  name: string;
  year: number;
  month: number;
  day: number;
}

export function zipEntryTimes(bytes: Uint8Array): ZipEntryTime[] {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  let end = -1;
  for (let at = bytes.length - 22; at >= 0; at -= 1) {
    if (view.getUint32(at, true) === 0x06054b50) {
      end = at;
      break;
    }
  }
  if (end < 0) throw new Error("no end of central directory");
  const count = view.getUint16(end + 10, true);
  let at = view.getUint32(end + 16, true);
  const times: ZipEntryTime[] = [];
  for (let entry = 0; entry < count; entry += 1) {
    if (view.getUint32(at, true) !== 0x02014b50) throw new Error("broken central directory");
    const date = view.getUint16(at + 14, true);
    const nameLength = view.getUint16(at + 28, true);
    const extra = view.getUint16(at + 30, true);
    const comment = view.getUint16(at + 32, true);
    const name = new TextDecoder().decode(bytes.subarray(at + 46, at + 46 + nameLength));
    times.push({ name, year: 1980 + (date >> 9), month: (date >> 5) & 15, day: date & 31 });
    at += 46 + nameLength + extra + comment;
  }
  return times;
}

/** Whether every entry is dated today (local time, as DOS dates are), or yesterday when the test ran over midnight. */
export function datedToday(times: readonly ZipEntryTime[], now: Date = new Date()): boolean {
  const days = [now, new Date(now.getTime() - 86_400_000)].map((d) => [d.getFullYear(), d.getMonth() + 1, d.getDate()].join("-"));
  return times.length > 0 && times.every((time) => days.includes([time.year, time.month, time.day].join("-")));
}
