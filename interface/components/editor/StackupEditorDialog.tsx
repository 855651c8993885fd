// The "PCB Stackup Editor": the board's layers top to bottom with type, material, thickness
// and copper cover, the board thickness, and the unit layer thicknesses are shown in. Every
// thickness is held in millimetres; the unit only changes what is shown and how typed values
// are read.
import * as Dialog from "@radix-ui/react-dialog";
import { useEffect, useMemo, useState } from "react";
import { typedNumberProblem } from "../../lib/core/numberText";
import type { BoardStackup, StackupLayer } from "../../lib/model";
import {
  addStackupLayer,
  applyStackupEdits,
  changeStackupLayerClass,
  deleteStackupLayer,
  formatCoverPercent,
  formatStackupThickness,
  moveStackupLayer,
  parseStackupThickness,
  prepareStackupEditorLayers,
  readStackupNumber,
  resolveEditorBoardThickness,
  STACKUP_EDITOR_CLASSES,
  stackupEditorClass,
  sumLayerThickness,
  type StackupEditorClass,
  type StackupThicknessUnit,
} from "../../lib/stackup";
import { noticeFailure } from "../shell/failureNotice";

export interface StackupEditorDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  stackup: BoardStackup | null | undefined;
  /** The page's board thickness, in mm. */
  thicknessHintMm?: number | null;
  /** The thickness the last ODB++ import found in its archive, in mm. */
  explicitOdbThicknessMm?: number | null;
  onSave: (stackup: BoardStackup, boardThicknessMm: number) => void;
}

const CLASS_LABELS: Readonly<Record<StackupEditorClass, string>> = {
  signal: "Signal",
  power: "Power",
  dielectric: "Dielectric",
  soldermask: "Solder Mask",
  paste: "Solder Paste",
};

// Kept across openings: the unit chosen last time stays.
let lastUnit: StackupThicknessUnit = "mm";

const inputClass =
  "h-7 w-full rounded border border-border bg-background px-2 text-sm outline-none focus-visible:ring-2 focus-visible:ring-primary";
const buttonClass =
  "h-7 rounded-md border border-border px-2 text-sm hover:bg-accent disabled:pointer-events-none disabled:opacity-40";

/**
 * A number field that shows a formatted value and keeps what is typed until it loses focus.
 * A text that is no number is not committed: the field says why, and shows the value it
 * held again once it loses focus.
 */
function NumberCell(props: { value: string; label: string; onCommit: (text: string) => void; className?: string }) {
  const [draft, setDraft] = useState<string | null>(null);
  const problem = draft === null ? null : typedNumberProblem(draft);
  return (
    <input
      aria-label={props.label}
      aria-invalid={problem ? true : undefined}
      title={problem ?? undefined}
      inputMode="decimal"
      className={`${props.className ?? inputClass}${problem ? " border-destructive" : ""}`}
      value={draft ?? props.value}
      onChange={(event) => {
        setDraft(event.target.value);
        if (!typedNumberProblem(event.target.value)) props.onCommit(event.target.value);
      }}
      onBlur={() => setDraft(null)}
    />
  );
}

export function StackupEditorDialog({ open, onOpenChange, stackup, thicknessHintMm, explicitOdbThicknessMm, onSave }: StackupEditorDialogProps) {
  const [layers, setLayers] = useState<StackupLayer[]>([]);
  const [boardThickness, setBoardThickness] = useState("");
  const [unit, setUnitState] = useState<StackupThicknessUnit>(lastUnit);

  // Opening, or new inputs while open, start the table again from the given stackup.
  useEffect(() => {
    if (!open) return;
    const prepared = prepareStackupEditorLayers(stackup ?? null, thicknessHintMm);
    setLayers(prepared);
    const thickness = resolveEditorBoardThickness(thicknessHintMm, explicitOdbThicknessMm, prepared);
    setBoardThickness(formatStackupThickness(thickness, "mm"));
  }, [open, stackup, thicknessHintMm, explicitOdbThicknessMm]);

  const setUnit = (next: StackupThicknessUnit) => {
    lastUnit = next;
    setUnitState(next);
  };

  const total = useMemo(() => sumLayerThickness(layers), [layers]);
  const update = (index: number, change: (layer: StackupLayer) => StackupLayer) =>
    setLayers((current) => current.map((layer, position) => (position === index ? change(layer) : layer)));

  const apply = () => {
    const problem = typedNumberProblem(boardThickness);
    if (problem) {
      noticeFailure("Invalid PCB thickness", problem);
      return;
    }
    const applied = applyStackupEdits(layers, boardThickness);
    onOpenChange(false);
    onSave(applied.stackup, applied.boardThicknessMm);
  };

  return (
    <Dialog.Root open={open} onOpenChange={onOpenChange}>
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 z-50 bg-black/50" />
        <Dialog.Content className="fixed top-1/2 left-1/2 z-50 flex max-h-[90vh] min-h-[560px] w-[min(1100px,calc(100vw-2rem))] min-w-[900px] -translate-x-1/2 -translate-y-1/2 resize flex-col gap-4 overflow-auto rounded-[var(--radius)] border border-border bg-background p-6 shadow-lg">
          <div className="flex flex-col gap-1">
            <Dialog.Title className="text-lg leading-none font-semibold">PCB Stackup Editor</Dialog.Title>
            <Dialog.Description className="text-sm text-muted-foreground">
              Layers from top to bottom. Thicknesses are kept in millimetres.
            </Dialog.Description>
          </div>

          <div className="grid grid-cols-3 gap-4 text-sm">
            <label className="flex flex-col gap-1">
              <span className="font-medium">PCB Thickness (mm)</span>
              <input className={inputClass} inputMode="decimal" value={boardThickness} onChange={(event) => setBoardThickness(event.target.value)} />
            </label>
            <label className="flex flex-col gap-1">
              <span className="font-medium">Stackup Calculated Thickness (mm)</span>
              <input className={`${inputClass} bg-muted`} readOnly value={formatStackupThickness(total, "mm")} />
            </label>
            <label className="flex flex-col gap-1">
              <span className="font-medium">Layer Thickness Unit</span>
              <select className={inputClass} value={unit} onChange={(event) => setUnit(event.target.value as StackupThicknessUnit)}>
                <option value="mm">mm</option>
                <option value="mil">mil</option>
              </select>
            </label>
          </div>

          <div className="flex justify-end">
            <button type="button" className={buttonClass} onClick={() => setLayers((current) => addStackupLayer(current))}>
              Add Layer
            </button>
          </div>

          <div className="min-h-0 flex-1 overflow-auto rounded-md border border-border">
            <table className="w-full text-sm">
              <thead className="sticky top-0 bg-muted text-left">
                <tr>
                  <th className="px-2 py-1.5 font-medium">Name</th>
                  <th className="px-2 py-1.5 font-medium">Layer Type</th>
                  <th className="px-2 py-1.5 font-medium">Material</th>
                  <th className="px-2 py-1.5 font-medium">{unit === "mil" ? "Thickness (mil)" : "Thickness (mm)"}</th>
                  <th className="px-2 py-1.5 font-medium">% Cu Cover</th>
                  <th className="px-2 py-1.5 font-medium">Move</th>
                  <th className="px-2 py-1.5 font-medium">Delete</th>
                </tr>
              </thead>
              <tbody>
                {layers.map((layer, index) => (
                  <tr key={layer.id} className="border-t border-border">
                    <td className="px-2 py-1">
                      <input
                        aria-label={`Name of layer ${index + 1}`}
                        className={inputClass}
                        value={layer.name}
                        onChange={(event) => update(index, (current) => ({ ...current, name: event.target.value }))}
                      />
                    </td>
                    <td className="px-2 py-1">
                      <select
                        aria-label={`Type of layer ${index + 1}`}
                        className={inputClass}
                        value={stackupEditorClass(layer.type)}
                        onChange={(event) => update(index, (current) => changeStackupLayerClass(current, event.target.value as StackupEditorClass))}
                      >
                        {STACKUP_EDITOR_CLASSES.map((editorClass) => (
                          <option key={editorClass} value={editorClass}>
                            {CLASS_LABELS[editorClass]}
                          </option>
                        ))}
                      </select>
                    </td>
                    <td className="px-2 py-1">
                      <input
                        aria-label={`Material of layer ${index + 1}`}
                        className={inputClass}
                        value={layer.material ?? ""}
                        onChange={(event) => update(index, (current) => ({ ...current, material: event.target.value }))}
                      />
                    </td>
                    <td className="px-2 py-1">
                      <NumberCell
                        key={unit}
                        label={`Thickness of layer ${index + 1}`}
                        value={formatStackupThickness(layer.thickness, unit)}
                        onCommit={(text) => update(index, (current) => ({ ...current, thickness: parseStackupThickness(text, unit) }))}
                      />
                    </td>
                    <td className="px-2 py-1">
                      <NumberCell
                        label={`Copper cover of layer ${index + 1}`}
                        value={formatCoverPercent(layer.coverPercent)}
                        onCommit={(text) => update(index, (current) => ({ ...current, coverPercent: readStackupNumber(text) }))}
                      />
                    </td>
                    <td className="px-2 py-1 whitespace-nowrap">
                      <button
                        type="button"
                        aria-label={`Move layer ${index + 1} up`}
                        className={buttonClass}
                        disabled={index === 0}
                        onClick={() => setLayers((current) => moveStackupLayer(current, index, -1))}
                      >
                        ↑
                      </button>{" "}
                      <button
                        type="button"
                        aria-label={`Move layer ${index + 1} down`}
                        className={buttonClass}
                        disabled={index === layers.length - 1}
                        onClick={() => setLayers((current) => moveStackupLayer(current, index, 1))}
                      >
                        ↓
                      </button>
                    </td>
                    <td className="px-2 py-1">
                      <button
                        type="button"
                        className={buttonClass}
                        disabled={layers.length <= 1}
                        onClick={() => setLayers((current) => deleteStackupLayer(current, index))}
                      >
                        Delete
                      </button>
                    </td>
                  </tr>
                ))}
              </tbody>
            </table>
          </div>

          <div className="flex justify-end gap-2">
            <Dialog.Close asChild>
              <button type="button" className={buttonClass}>
                Cancel
              </button>
            </Dialog.Close>
            <button type="button" className="h-7 rounded-md bg-primary px-3 text-sm text-primary-foreground hover:opacity-90" onClick={apply}>
              Apply
            </button>
          </div>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
