// Colours written as text, read once for every view and export: "#rgb", "#rrggbb",
// "rgb()/rgba()" and "hsl()/hsla()" with comma-separated values.

/** RGBA bytes, not premultiplied. */
export type Rgba = readonly [number, number, number, number];

function clampByte(value: number): number {
  return value < 0 ? 0 : value > 255 ? 255 : Math.round(value);
}

function hueToRgb(p: number, q: number, t: number): number {
  let h = t;
  if (h < 0) h += 1;
  if (h > 1) h -= 1;
  if (h < 1 / 6) return p + (q - p) * 6 * h;
  if (h < 1 / 2) return q;
  if (h < 2 / 3) return p + (q - p) * (2 / 3 - h) * 6;
  return p;
}

/** The colour's bytes; null for any other text (a colour name included). */
export function parseColourText(text: string): Rgba | null {
  const value = text.trim().toLowerCase();
  const hex = /^#([0-9a-f]{3}|[0-9a-f]{6})$/.exec(value);
  if (hex) {
    const digits = hex[1].length === 3 ? [...hex[1]].map((digit) => digit + digit).join("") : hex[1];
    return [parseInt(digits.slice(0, 2), 16), parseInt(digits.slice(2, 4), 16), parseInt(digits.slice(4, 6), 16), 255];
  }
  const call = /^(rgba?|hsla?)\(([^)]*)\)$/.exec(value);
  if (!call) return null;
  const parts = call[2].split(",").map((part) => part.trim());
  if (parts.length !== 3 && parts.length !== 4) return null;
  const alpha = parts.length === 4 ? Number(parts[3]) : 1;
  if (!Number.isFinite(alpha)) return null;
  if (call[1].startsWith("rgb")) {
    const [r, g, b] = parts.slice(0, 3).map(Number);
    if (![r, g, b].every(Number.isFinite)) return null;
    return [clampByte(r), clampByte(g), clampByte(b), clampByte(alpha * 255)];
  }
  const h = Number(parts[0]);
  const s = Number(parts[1].replace("%", "")) / 100;
  const l = Number(parts[2].replace("%", "")) / 100;
  if (![h, s, l].every(Number.isFinite)) return null;
  const hue = (((h % 360) + 360) % 360) / 360;
  const q = l < 0.5 ? l * (1 + s) : l + s - l * s;
  const p = 2 * l - q;
  return [
    clampByte(hueToRgb(p, q, hue + 1 / 3) * 255),
    clampByte(hueToRgb(p, q, hue) * 255),
    clampByte(hueToRgb(p, q, hue - 1 / 3) * 255),
    clampByte(alpha * 255),
  ];
}
