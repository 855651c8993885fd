// Tool > "Export FloEFD DAR Ovirez (Excel)": the workbook of the active components as a download.
import { toast } from "sonner";
import { exportErrorText, exportNoticeTitle, NO_PROJECT_REASON } from "../../lib/export/common";
import { darFileName, darRowsOf, exportComponentsExcel, XLSX_MEDIA_TYPE } from "../../lib/export/darWorkbook";
import type { ProjectPayload } from "../../lib/model";
import type { AddLog } from "../shell/shellServices";
import { downloadExportFile, notifyDownloadStarted, reportNothingToExport } from "./exportNotices";

export interface ExcelExportInput {
  project: ProjectPayload | null;
  sourceFileName?: string;
  addLog: AddLog;
}

/** Runs the export and reports through the log and notices; resolves when it is over. */
export async function runActiveComponentsExcelExport({ project, sourceFileName, addLog }: ExcelExportInput): Promise<void> {
  addLog("Exporting FloEFD DAR Ovirez Excel...", "info");
  if (!project) {
    reportNothingToExport(addLog, NO_PROJECT_REASON.excel);
    return;
  }
  try {
    const rows = darRowsOf(project);
    if (rows.length === 0) {
      reportNothingToExport(addLog, "No active components available for Excel export.");
      return;
    }
    const bytes = await exportComponentsExcel(rows);
    const fileName = darFileName(sourceFileName);
    await downloadExportFile(new Blob([bytes as BlobPart], { type: XLSX_MEDIA_TYPE }), fileName);
    addLog(`FloEFD Excel export complete. Exported ${rows.length} active components.`, "success");
    await notifyDownloadStarted(exportNoticeTitle("FloEFD Excel export complete", rows.length), fileName);
  } catch (error) {
    console.error(error);
    const text = exportErrorText(error);
    addLog(`Excel export error: ${text}`, "error");
    toast.error("Excel export failed", { description: text });
  }
}

/** Starts the export and returns at once. */
export function exportActiveComponentsExcel(input: ExcelExportInput): void {
  void runActiveComponentsExcelExport(input);
}
