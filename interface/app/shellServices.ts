// Where the later subsystems hand the menu bar what its built-in items use.
// Imported by main.tsx before the first render. Add one line per service, e.g.
//   registerShellServices({ useProjectExportActions, exportActiveComponentsExcel });
//   registerShellServices({ UpdateDialog });
import { registerShellServices } from "../components/shell/shellServices";
import { buildIdfPairDiagnosticsPayload } from "../lib/idf";

registerShellServices({});

// The diagnostics document of the last IDF import, for Tool > "Diagnostics" away from the editor.
registerShellServices({ buildIdfDiagnosticsPayload: (pair) => buildIdfPairDiagnosticsPayload(pair) });
