import { useState } from "react";
import type { MaterialRecord } from "../../lib/bridge";
import type { ExportSideFilter } from "../../lib/export";
import { MaterialField, SideFilterField, ThermalDialogFrame, ThicknessField } from "./ThermalDialogFrame";
import { readDialogThickness } from "./thermalDialogRules";
import { useDialogMaterials } from "./useDialogMaterials";
import type { ThermalPadExportOptions } from "./useProjectExportActions";
import { noticeFailure } from "../shell/failureNotice";

export interface ThermalPadExportDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  /** The PCB thickness text the dialog opens with. */
  initialPcbThicknessText: string;
  /** The imported board's thickness as text, for the field's note; "" when unknown. */
  boardThicknessText: string;
  /** The field's note, when the page says where the preset came from. */
  pcbThicknessNote?: string;
  sideFilter: ExportSideFilter;
  onSideFilterChange: (sideFilter: ExportSideFilter) => void;
  onExport: (options: ThermalPadExportOptions) => unknown;
  loadMaterials?: () => Promise<MaterialRecord[]>;
}

export function ThermalPadExportDialog(props: ThermalPadExportDialogProps) {
  const { open, onOpenChange, sideFilter } = props;
  const [padText, setPadText] = useState("1");
  const [pcbText, setPcbText] = useState(props.initialPcbThicknessText);
  const [wasOpen, setWasOpen] = useState(false);
  const { materials, loading, chosenName, setChosenName } = useDialogMaterials(open, "pad", props.loadMaterials);

  // Each opening starts from a 1 mm pad and the thickness the page offers.
  if (open !== wasOpen) {
    setWasOpen(open);
    if (open) {
      setPadText("1");
      setPcbText(props.initialPcbThicknessText);
    }
  }

  const runExport = () => {
    const pad = readDialogThickness(padText, "Please provide a positive thermal pad thickness in mm.");
    if ("problem" in pad) {
      noticeFailure("Invalid pad thickness", pad.problem);
      return;
    }
    const padThicknessMm = pad.value;
    const pcb = readDialogThickness(pcbText, "Top-side thermal pad export requires a positive PCB thickness in mm.");
    if (sideFilter !== "bottom" && "problem" in pcb) {
      noticeFailure("Invalid PCB thickness", pcb.problem);
      return;
    }
    // A bottom-only export may go without: the handler then takes the board's thickness.
    const pcbThicknessMm = "value" in pcb ? pcb.value : Number.NaN;
    const material = materials.find((record) => record.name === chosenName);
    if (!material) {
      noticeFailure("Material required", "Select a TIM material from the material library.");
      return;
    }
    onOpenChange(false);
    void props.onExport({ sideFilter, material, padThicknessMm, pcbThicknessMm });
  };

  const pcbNote = props.pcbThicknessNote ?? (props.boardThicknessText ? `Default from imported PCB: ${props.boardThicknessText} mm` : "Required for Top or Top + Bottom export");

  return (
    <ThermalDialogFrame
      open={open}
      onOpenChange={onOpenChange}
      title="Export Thermal Pad ECXML"
      description="Create thermal interface pads on the component outer surface. Placement uses component side and component height relative to PCB."
      exportDisabled={loading || !chosenName}
      onExport={runExport}
    >
      <SideFilterField value={sideFilter} onChange={props.onSideFilterChange} />
      <ThicknessField
        label="Pad Thickness (mm)"
        note="Default: 1 mm (single thickness applied to all thermal pads)"
        value={padText}
        onChange={setPadText}
      />
      <ThicknessField label="PCB Thickness (mm)" note={pcbNote} value={pcbText} onChange={setPcbText} />
      <MaterialField materials={materials} loading={loading} chosenName={chosenName} onChoose={setChosenName} placeholder="Select TIM material" />
    </ThermalDialogFrame>
  );
}
