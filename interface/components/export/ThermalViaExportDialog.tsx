import { useState } from "react";
import type { MaterialRecord } from "../../lib/bridge";
import type { ExportSideFilter } from "../../lib/export";
import { MaterialField, SideFilterField, ThermalDialogFrame, ThicknessField } from "./ThermalDialogFrame";
import { readDialogThickness } from "./thermalDialogRules";
import { useDialogMaterials } from "./useDialogMaterials";
import type { ThermalViaExportOptions } from "./useProjectExportActions";
import { noticeFailure } from "../shell/failureNotice";

export interface ThermalViaExportDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  /** The PCB thickness text the dialog opens with. */
  initialThicknessText: string;
  sideFilter: ExportSideFilter;
  onSideFilterChange: (sideFilter: ExportSideFilter) => void;
  /** Stores the typed thickness as the board's. */
  setUserThicknessMm: (thicknessMm: number) => void;
  onExport: (options: ThermalViaExportOptions) => unknown;
  loadMaterials?: () => Promise<MaterialRecord[]>;
}

export function ThermalViaExportDialog(props: ThermalViaExportDialogProps) {
  const { open, onOpenChange, sideFilter } = props;
  const [thicknessText, setThicknessText] = useState(props.initialThicknessText);
  const [wasOpen, setWasOpen] = useState(false);
  const { materials, loading, chosenName, setChosenName } = useDialogMaterials(open, "via", props.loadMaterials);

  // Each opening starts from the thickness the page offers.
  if (open !== wasOpen) {
    setWasOpen(open);
    if (open) setThicknessText(props.initialThicknessText);
  }

  const runExport = () => {
    const thickness = readDialogThickness(thicknessText, "Please provide a positive PCB thickness in mm.");
    if ("problem" in thickness) {
      noticeFailure("Invalid thickness", thickness.problem);
      return;
    }
    const thicknessMm = thickness.value;
    const material = materials.find((record) => record.name === chosenName);
    if (!material) {
      noticeFailure("Material required", "Select a Via material from the material library.");
      return;
    }
    props.setUserThicknessMm(thicknessMm);
    onOpenChange(false);
    void props.onExport({ sideFilter, material, thicknessMm });
  };

  return (
    <ThermalDialogFrame
      open={open}
      onOpenChange={onOpenChange}
      title="Export Thermal Via ECXML"
      description="Create thermal via blocks from component footprint outline and PCB thickness. Material output is optional for compatibility tuning."
      exportDisabled={loading || !chosenName}
      onExport={runExport}
    >
      <SideFilterField value={sideFilter} onChange={props.onSideFilterChange} />
      <ThicknessField
        label="PCB Thickness (mm)"
        note="This value updates the project PCB thickness when exported."
        value={thicknessText}
        onChange={setThicknessText}
      />
      <MaterialField materials={materials} loading={loading} chosenName={chosenName} onChoose={setChosenName} placeholder="Select Via material" />
    </ThermalDialogFrame>
  );
}
