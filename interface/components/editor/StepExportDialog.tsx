// Tool > "Export STEP Solid": choose whether every component or only those on the canvas
// goes into the STEP file. The choice stays while the page is open.
import * as Dialog from "@radix-ui/react-dialog";
import type { StepExportMode } from "../../lib/export";

export interface StepExportDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  mode: StepExportMode;
  onModeChange: (mode: StepExportMode) => void;
  allCount: number;
  canvasCount: number;
  onExport: (mode: StepExportMode) => void;
}

const buttonClass = "h-7 rounded-md border border-border bg-background px-3 text-sm hover:bg-muted";

export function StepExportDialog({ open, onOpenChange, mode, onModeChange, allCount, canvasCount, onExport }: StepExportDialogProps) {
  const choices: { value: StepExportMode; label: string }[] = [
    { value: "all", label: `All components (${allCount})` },
    { value: "canvas", label: `Current canvas visible components (${canvasCount})` },
  ];
  return (
    <Dialog.Root open={open} onOpenChange={onOpenChange}>
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 z-50 bg-black/50" />
        <Dialog.Content className="fixed top-1/2 left-1/2 z-50 flex w-[min(460px,calc(100vw-2rem))] -translate-x-1/2 -translate-y-1/2 flex-col gap-4 rounded-[var(--radius)] border border-border bg-background p-6 shadow-lg">
          <div className="flex flex-col gap-1.5">
            <Dialog.Title className="text-lg leading-none font-semibold">Export STEP Solid</Dialog.Title>
            <Dialog.Description className="text-sm text-muted-foreground">Choose which components to include in the STEP export.</Dialog.Description>
          </div>
          <div role="radiogroup" className="flex flex-col gap-2">
            {choices.map((choice) => (
              <label key={choice.value} className="flex items-center gap-2 text-sm">
                <input type="radio" name="step-export-mode" value={choice.value} checked={mode === choice.value} onChange={() => onModeChange(choice.value)} />
                {choice.label}
              </label>
            ))}
          </div>
          <div className="flex justify-end gap-2">
            <Dialog.Close asChild>
              <button type="button" className={buttonClass}>
                Cancel
              </button>
            </Dialog.Close>
            <button
              type="button"
              className="h-7 rounded-md bg-primary px-3 text-sm text-primary-foreground hover:opacity-90"
              onClick={() => {
                onOpenChange(false);
                onExport(mode);
              }}
            >
              Export
            </button>
          </div>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
