import type { PartRecord } from "../../lib/bridge";
import { numberText } from "../../lib/library";
import { SMALL_BUTTON, TABLE_CELL, TABLE_HEAD } from "./libraryStyles";

const COLUMNS = ["Part Number", "Vendor Code", "Description", "Power (W)", "Rjb", "Rjc", "Material", "Tj Limit", "Model", "Actions"];

export interface PartLibraryTableProps {
  /** The records of the page shown. */
  rows: readonly PartRecord[];
  /** The one row's text when there are no rows. */
  emptyText?: string;
  onEdit: (record: PartRecord) => void;
  onDelete: (record: PartRecord) => void;
  onDownloadModel: (path: string) => void;
}

/** One page of part records, values as stored, absent ones empty. */
export function PartLibraryTable({ rows, emptyText = "No parts found.", onEdit, onDelete, onDownloadModel }: PartLibraryTableProps) {
  return (
    <div className="min-h-0 flex-1 overflow-auto rounded-md border border-border">
      <table className="w-full border-collapse text-sm">
        <thead>
          <tr>
            {COLUMNS.map((title) => (
              <th key={title} className={TABLE_HEAD}>
                {title}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {rows.length === 0 ? (
            <tr>
              <td colSpan={COLUMNS.length} className={`${TABLE_CELL} py-6 text-center text-muted-foreground`}>
                {emptyText}
              </td>
            </tr>
          ) : (
            rows.map((record) => (
              <tr key={record.id} className="hover:bg-accent/40">
                <td className={`${TABLE_CELL} font-medium`}>{record.partNumber}</td>
                <td className={TABLE_CELL}>{record.vendorCode ?? ""}</td>
                <td className={TABLE_CELL}>{record.description ?? ""}</td>
                <td className={TABLE_CELL}>{numberText(record.power)}</td>
                <td className={TABLE_CELL}>{numberText(record.rjb)}</td>
                <td className={TABLE_CELL}>{numberText(record.rjc)}</td>
                <td className={TABLE_CELL}>{record.materialName ?? ""}</td>
                <td className={TABLE_CELL}>{numberText(record.tjLimit)}</td>
                <td className={TABLE_CELL}>
                  {record.thermalModelPath && (
                    <button
                      type="button"
                      className={SMALL_BUTTON}
                      title="Download Model"
                      aria-label="Download Model"
                      onClick={() => onDownloadModel(record.thermalModelPath as string)}
                    >
                      ⤓
                    </button>
                  )}
                </td>
                <td className={`${TABLE_CELL} whitespace-nowrap`}>
                  <button type="button" className={`${SMALL_BUTTON} mr-1`} onClick={() => onEdit(record)}>
                    Edit
                  </button>
                  <button type="button" className={SMALL_BUTTON} onClick={() => onDelete(record)}>
                    Delete
                  </button>
                </td>
              </tr>
            ))
          )}
        </tbody>
      </table>
    </div>
  );
}
