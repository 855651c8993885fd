// For the shell's tests: every service the menu bar may use, none of them given, so that
// registering it undoes what a test registered (a new service must be named here).
import type { ShellServices } from "../../components/shell/shellServices";

export const NO_SHELL_SERVICES: { [K in keyof Required<ShellServices>]: undefined } = {
  useProjectExportActions: undefined,
  exportActiveComponentsExcel: undefined,
  buildIdfDiagnosticsPayload: undefined,
  buildOdbDiagnosticsDocument: undefined,
  UpdateDialog: undefined,
};
