// What the menu bar uses of the later subsystems: the export engine, the IDF and ODB++
// diagnostics report builders and the update dialog. Each one
// registers here when it is built (see app/shellServices.ts); until then the
// built-in menu handlers that need it fail, and the failure is reported the
// way a failing handler is.

import type { ComponentType } from "react";
import type { LogLevel } from "../../lib/bridge";
import type { IdfDiagnosticsPayload } from "../../lib/idf";
import type { ParsedIdfPair } from "../../lib/model";
import type { OdbSourceSession, ProjectPayload } from "../../lib/model";

export type AddLog = (message: string, level?: LogLevel) => void;
export type MenuHandler = () => unknown;

export interface ProjectExportActionsInput {
  project: ProjectPayload | null;
  importedFileName: string | null;
  includeHoles: boolean;
  setIsProcessing: (isProcessing: boolean) => void;
  setProgress: (progress: number) => void;
  addLog: AddLog;
  loadedOdbFile?: File | null;
}

export interface ProjectExportActions {
  handleExportIdf: MenuHandler;
  handleExportCleanedEcxml: MenuHandler;
  /** Options: side filter, library material, PCB thickness (the thermal via dialog's). */
  handleExportEcxml?: (options: never) => unknown;
  /** Options: side filter, library material, pad and PCB thickness (the thermal pad dialog's). */
  handleExportThermalPadEcxml?: (options: never) => unknown;
  handleExportMaterialMap?: MenuHandler;
}

/** A diagnostics JSON document and the name it is downloaded under. */
export interface DiagnosticsDocument {
  payload: unknown;
  filename: string;
}

export interface UpdateDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
}

export interface ShellServices {
  /** A React hook: called on every render of the menu bar. */
  useProjectExportActions?: (input: ProjectExportActionsInput) => ProjectExportActions;
  exportActiveComponentsExcel?: (input: { project: ProjectPayload | null; sourceFileName?: string; addLog: AddLog }) => void;
  /** The diagnostics JSON document of the last imported IDF pair. */
  buildIdfDiagnosticsPayload?: (pair: ParsedIdfPair) => IdfDiagnosticsPayload | Promise<IdfDiagnosticsPayload>;
  /** The diagnostics JSON document of the open ODB++ import and its file name. */
  buildOdbDiagnosticsDocument?: (
    session: OdbSourceSession,
    archiveName: string | null,
  ) => DiagnosticsDocument | Promise<DiagnosticsDocument>;
  UpdateDialog?: ComponentType<UpdateDialogProps>;
}

let services: ShellServices = {};

/**
 * Adds services; call it before the first render (the export hook must stay
 * the same for the life of the page).
 */
export function registerShellServices(more: ShellServices): void {
  services = { ...services, ...more };
}

export function shellServices(): Readonly<ShellServices> {
  return services;
}

export function notAvailable(what: string): Error {
  return new Error(`${what} is not available in this build`);
}
