// Where the later subsystems hand the menu bar what its built-in items use.
// Imported by main.tsx before the first render. Add one line per service, e.g.
//   registerShellServices({ useProjectExportActions, exportActiveComponentsExcel });
//   registerShellServices({ parseEmn, parseEmpDetailed, buildIdfDiagnosticsExportPayload });
//   registerShellServices({ UpdateDialog });
import { registerShellServices } from "../components/shell/shellServices";

registerShellServices({});
