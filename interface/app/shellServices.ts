// Where the later subsystems hand the menu bar what its built-in items use.
// Imported by main.tsx before the first render. Add one line per service, e.g.
//   registerShellServices({ useProjectExportActions, exportActiveComponentsExcel });
//   registerShellServices({ UpdateDialog });
import { loadedWhenOpened } from "../components/dialogs/loadedWhenOpened";
import { registerShellServices } from "../components/shell/shellServices";
import { exportActiveComponentsExcel } from "../components/export/excelExport";
import { useProjectExportActions } from "../components/export/useProjectExportActions";

registerShellServices({});

// Help > "检查更新", the About dialog's button and the update notice's "查看"; the dialog loads when first opened.
const updateDialog = loadedWhenOpened(() => import("../components/update/UpdateDialog").then((m) => m.UpdateDialog));
registerShellServices({ UpdateDialog: updateDialog.Dialog });

// The diagnostics document of the open project's IDF import, for Tool > "Diagnostics" away from the editor;
// its builder loads when first asked.
registerShellServices({
  buildIdfDiagnosticsPayload: async (pair) =>
    (await import("../lib/idf/diagnosticsView")).buildIdfPairDiagnosticsPayload(pair),
});

// The same for the open project's ODB++ import: its diagnostics as the editor's dialog shows them.
registerShellServices({
  buildOdbDiagnosticsDocument: async (session, archiveName) => {
    const { buildOdbDiagnosticsView } = await import("../lib/odb/diagnosticsView");
    const view = buildOdbDiagnosticsView(session.diagnostics, session.diagnosticsMetadata, archiveName);
    return { payload: view.payload, filename: view.filename };
  },
});

// Tool > "Export IDF" and "Export ECXML" away from the editor page.
registerShellServices({ useProjectExportActions });

// Tool > "Export FloEFD DAR Ovirez (Excel)" away from the editor.
registerShellServices({ exportActiveComponentsExcel });
