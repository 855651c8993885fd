// The JSON shapes that the native commands take and answer, keys as they travel.

/** A stored part-library row as the library commands answer it. */
export interface PartRecord {
  id: number;
  partNumber: string;
  vendorCode: string | null;
  description: string | null;
  power: number | null;
  rja: number | null;
  rjb: number | null;
  rjc: number | null;
  tjLimit: number | null;
  tcLimit: number | null;
  packageType: string | null;
  footprint: string | null;
  height: number | null;
  thermalModelPath: string | null;
  materialName: string | null;
  createdAt: string;
  updatedAt: string;
}

/** A part-library row as the interface writes it; every key but `partNumber` may be left out or null. */
export interface PartRecordInput {
  partNumber: string;
  vendorCode?: string | null;
  description?: string | null;
  power?: number | null;
  rja?: number | null;
  rjb?: number | null;
  rjc?: number | null;
  tjLimit?: number | null;
  tcLimit?: number | null;
  packageType?: string | null;
  footprint?: string | null;
  height?: number | null;
  thermalModelPath?: string | null;
  materialName?: string | null;
}

/** A stored material as answered. */
export interface MaterialRecord {
  id: number;
  name: string;
  thermalConductivity: number;
  thermalConductivityHorizontal: number | null;
  thermalConductivityVertical: number | null;
  density: number;
  specificHeat: number;
  emissivity: number;
  notes: string | null;
  createdAt: string;
  updatedAt: string;
}

/** A material as the interface writes it; with `id` the record of that id is updated. */
export interface MaterialInput {
  id?: number | null;
  name: string;
  thermalConductivity: number;
  thermalConductivityHorizontal?: number | null;
  thermalConductivityVertical?: number | null;
  density: number;
  specificHeat: number;
  emissivity: number;
  notes?: string | null;
}

/** The reply of `db_import_rows`. */
export interface ImportResult {
  imported: number;
  message: string;
}

/** One recent project; times are decimal epoch milliseconds. */
export interface RecentProjectEntry {
  path: string;
  name: string;
  lastOpenedAt: string;
}

/** One known project of the workspace index. */
export interface WorkspaceProjectEntry {
  path: string;
  name: string;
  lastOpenedAt: string | null;
  lastSavedAt: string | null;
  sourceFormat: string | null;
  notes: string | null;
  tags: string[];
}

export type WorkspaceProjectTouchReason = "opened" | "saved";

/** The reply of `settings_get`. */
export interface SettingsView {
  activeProjectPath: string | null;
  databaseFileName: string;
  databasePath: string;
  defaultDatabasePath: string;
  recentProjects: RecentProjectEntry[];
  workspaceProjects: WorkspaceProjectEntry[];
}

/** The reply of `settings_set_db_path`. */
export interface DbPathUpdate extends SettingsView {
  message: string;
}

/** The reply of `update_check_latest`. */
export interface UpdateCheckResult {
  currentVersion: string;
  latestVersion: string;
  updateAvailable: boolean;
  upgradeRequired: boolean;
  channel: string;
  notes: string;
  publishedAt: string | null;
  downloadUrl: string | null;
  filename: string | null;
  sha256: string | null;
  size: number | null;
  minSupportedVersion: string | null;
}

/** The error value of `update_check_latest`. */
export interface ServiceError {
  code: string;
  message: string;
}

/** Level of a log line. */
export type LogLevel = "info" | "success" | "warning" | "error";
