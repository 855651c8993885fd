// The editor page's Tool > Export entries: the IDF, ECXML and layer material map exports
// while a file is imported, and the thermal via and thermal pad dialogs with their side filters.
import { useState } from "react";
import type { ReactNode } from "react";
import { loadedWhenOpened } from "../../components/dialogs/loadedWhenOpened";
import { boardThicknessText, initialThicknessText, padThicknessNote } from "../../components/export/thermalDialogRules";
import { useProjectExportActions } from "../../components/export/useProjectExportActions";
import { reportNothingToExport } from "../../components/export/exportNotices";
import type { AppMenubarProps } from "../../components/shell/AppMenubar";
import type { AddLog } from "../../components/shell/shellServices";
import type { ExportSideFilter } from "../../lib/export";
import { NO_PROJECT_REASON } from "../../lib/export/common";
import { selectLoadedOdbArchive } from "../../lib/model";
import { useWorkspaceStore } from "../../components/workspaceStore";

// The thermal dialogs load when first opened.
const thermalViaDialog = loadedWhenOpened(() =>
  import("../../components/export/ThermalViaExportDialog").then((m) => m.ThermalViaExportDialog),
);
const thermalPadDialog = loadedWhenOpened(() =>
  import("../../components/export/ThermalPadExportDialog").then((m) => m.ThermalPadExportDialog),
);

export interface EditorExportsInput {
  addLog: AddLog;
}

export interface EditorExports {
  menubarProps: Partial<AppMenubarProps>;
  dialogs: ReactNode;
}

export function useEditorExports({ addLog }: EditorExportsInput): EditorExports {
  // The archive of the open project's ODB++ import, which the layer map reads.
  const loadedOdbFile = useWorkspaceStore(selectLoadedOdbArchive);
  const project = useWorkspaceStore((state) => state.pcbProject);
  const importedFileName = useWorkspaceStore((state) => state.importedFileName);
  const includeHoles = useWorkspaceStore((state) => state.includeHoles);
  const setIsProcessing = useWorkspaceStore((state) => state.setIsProcessing);
  const setProgress = useWorkspaceStore((state) => state.setProgress);
  const setUserThicknessMm = useWorkspaceStore((state) => state.setUserThicknessMm);
  const actions = useProjectExportActions({ project, importedFileName, includeHoles, setIsProcessing, setProgress, addLog, loadedOdbFile });

  const [viaOpen, setViaOpen] = useState(false);
  const [viaSide, setViaSide] = useState<ExportSideFilter>("both");
  const [viaThicknessText, setViaThicknessText] = useState("");
  const [padOpen, setPadOpen] = useState(false);
  const [padSide, setPadSide] = useState<ExportSideFilter>("both");
  const [padThicknessText, setPadThicknessText] = useState("");

  const userThicknessMm = useWorkspaceStore((state) => state.userThicknessMm);
  const boardText = boardThicknessText(importedFileName, project, userThicknessMm);
  // Read when a dialog opens: the thickness as the store has it at that moment.
  const openingThicknessText = () => {
    const state = useWorkspaceStore.getState();
    return initialThicknessText(state.pcbProject, state.userThicknessMm);
  };

  const hasFile = Boolean(importedFileName);
  // With nothing open every Tool export is offered alike and says why it has nothing to
  // export, as the menu bar's own exports do.
  const nothingOpen = !project;
  const nothingToExport = (reason: string) => () => reportNothingToExport(addLog, reason);
  const menubarProps: Partial<AppMenubarProps> = {
    onExportIdf: hasFile ? actions.handleExportIdf : null,
    onExportCleanedEcxml: hasFile ? actions.handleExportCleanedEcxml : null,
    onExportMaterialMap: hasFile || nothingOpen ? actions.handleExportMaterialMap : null,
    onExportEcxml: hasFile
      ? () => {
          setViaThicknessText(openingThicknessText());
          setViaOpen(true);
        }
      : nothingOpen
        ? nothingToExport(NO_PROJECT_REASON.thermalViaEcxml)
        : null,
    onExportThermalPadEcxml: hasFile
      ? () => {
          setPadThicknessText(openingThicknessText());
          setPadOpen(true);
        }
      : nothingOpen
        ? nothingToExport(NO_PROJECT_REASON.thermalPadEcxml)
        : null,
  };

  const dialogs = (
    <>
      <thermalViaDialog.Dialog
        open={viaOpen}
        onOpenChange={setViaOpen}
        initialThicknessText={viaThicknessText}
        sideFilter={viaSide}
        onSideFilterChange={setViaSide}
        setUserThicknessMm={setUserThicknessMm}
        onExport={actions.handleExportEcxml}
      />
      <thermalPadDialog.Dialog
        open={padOpen}
        onOpenChange={setPadOpen}
        initialPcbThicknessText={padThicknessText}
        boardThicknessText={boardText}
        pcbThicknessNote={padThicknessNote(project, userThicknessMm, boardText)}
        sideFilter={padSide}
        onSideFilterChange={setPadSide}
        onExport={actions.handleExportThermalPadEcxml}
      />
    </>
  );

  return { menubarProps, dialogs };
}
