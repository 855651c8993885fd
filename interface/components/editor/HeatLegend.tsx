// Legend of the power colour modes (top right of the 2D view): the heat bar with the range's
// maximum above and minimum below. Clicking a value edits it; Enter or leaving the field
// applies both values as the range override, Escape or an unusable pair reverts.
import { useEffect, useRef, useState } from "react";
import type { KeyboardEvent } from "react";
import { formatLegendValue, parseLegendRange, type ColorMode, type ValueRange } from "../../lib/view2d";

export interface HeatLegendProps {
  mode: Exclude<ColorMode, "side">;
  /** The range the colours use (override or computed), W or W/mm². */
  range: ValueRange;
  /** Number of components with a value in this mode; 0 shows "N/A". */
  count: number;
  onRangeChange: (range: ValueRange) => void;
}

type Field = "min" | "max";

export function HeatLegend({ mode, range, count, onRangeChange }: HeatLegendProps) {
  const [texts, setTexts] = useState(() => ({ min: formatLegendValue(range.min, mode), max: formatLegendValue(range.max, mode) }));
  const [editing, setEditing] = useState<Field | null>(null);
  const reverting = useRef(false);

  useEffect(() => {
    setTexts({ min: formatLegendValue(range.min, mode), max: formatLegendValue(range.max, mode) });
    setEditing(null);
  }, [range.min, range.max, mode]);

  const revert = () => setTexts({ min: formatLegendValue(range.min, mode), max: formatLegendValue(range.max, mode) });

  const apply = () => {
    setEditing(null);
    if (reverting.current) {
      reverting.current = false;
      revert();
      return;
    }
    const next = parseLegendRange(texts.min, texts.max, mode);
    if (next === null) revert();
    else onRangeChange(next);
  };

  const handleKey = (event: KeyboardEvent<HTMLInputElement>) => {
    event.stopPropagation();
    if (event.key === "Enter") {
      event.preventDefault();
      event.currentTarget.blur();
    } else if (event.key === "Escape") {
      event.preventDefault();
      reverting.current = true;
      event.currentTarget.blur();
    }
  };

  const value = (field: Field) => {
    if (count === 0) return <span className="text-muted-foreground">N/A</span>;
    if (editing === field) {
      return (
        <input
          autoFocus
          aria-label={field === "max" ? "Legend maximum" : "Legend minimum"}
          className="w-20 rounded border border-border bg-background px-1 py-0.5 font-mono text-xs outline-none focus:border-primary"
          value={texts[field]}
          onChange={(event) => setTexts((current) => ({ ...current, [field]: event.target.value }))}
          onBlur={apply}
          onKeyDown={handleKey}
        />
      );
    }
    return (
      <button
        type="button"
        title="Click to edit"
        aria-label={field === "max" ? "Legend maximum" : "Legend minimum"}
        className="rounded px-1 py-0.5 font-mono text-xs hover:bg-accent"
        onClick={() => setEditing(field)}
      >
        {texts[field]}
      </button>
    );
  };

  const title = mode === "power" ? "Power (W)" : "Power Density (W/cm^2)";
  return (
    <div className="absolute top-3 right-3 rounded-md border border-border bg-background/95 p-2 text-xs shadow-sm" aria-label="Heat legend">
      <div className="mb-1.5 font-medium">{title}</div>
      <div className="flex items-stretch gap-2">
        <div className="w-3 rounded-sm" style={{ height: 144, background: "linear-gradient(to top, #2563eb, #f59e0b, #dc2626)" }} />
        <div className="flex flex-col justify-between">
          {value("max")}
          {value("min")}
        </div>
      </div>
    </div>
  );
}
