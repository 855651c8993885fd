import { useCallback, useEffect, useMemo, useState } from "react";
import { useNavigate } from "react-router";
import { useModalNotices } from "../../components/dialogs";
import { AppShell } from "../../components/shell";
import type { AppMenubarProps } from "../../components/shell";
import { deleteMaterial, errorText, getMaterials, upsertMaterial } from "../../lib/bridge";
import type { MaterialRecord } from "../../lib/bridge";
import { numberText } from "../../lib/library";
import { FIELD, PRIMARY_BUTTON, SMALL_BUTTON, TABLE_CELL, TABLE_HEAD } from "../library/libraryStyles";
import { MaterialEditDialog } from "./MaterialEditDialog";
import {
  EMPTY_MATERIAL_FORM,
  conductivityText,
  filterMaterials,
  materialFormFromRecord,
  materialInputFromForm,
} from "./materialForm";
import type { MaterialForm } from "./materialForm";

const COLUMNS: readonly { title: string; numeric?: boolean }[] = [
  { title: "Name" },
  { title: "k", numeric: true },
  { title: "Density", numeric: true },
  { title: "Cp", numeric: true },
  { title: "Emissivity", numeric: true },
  { title: "Notes" },
  { title: "Actions" },
];

/** "/material-library": the materials of the library, added, edited and deleted in a dialog. */
export function MaterialLibraryPage() {
  const navigate = useNavigate();
  const menubarProps = useMemo<AppMenubarProps>(() => ({ onNew: () => navigate("/") }), [navigate]);
  const notices = useModalNotices();
  const [records, setRecords] = useState<MaterialRecord[]>([]);
  const [search, setSearch] = useState("");
  const [dialogOpen, setDialogOpen] = useState(false);
  const [form, setForm] = useState<MaterialForm>(EMPTY_MATERIAL_FORM);
  const [busy, setBusy] = useState(false);

  // The whole list is always fetched; the search filters it on the page, so clearing the
  // search shows every material again.
  const fetchAll = useCallback(async () => {
    try {
      setRecords(await getMaterials(null));
    } catch (error) {
      console.error("Failed to fetch materials", error);
    }
  }, []);

  useEffect(() => {
    void fetchAll();
  }, [fetchAll]);

  const shown = filterMaterials(records, search);

  const openDialog = (next: MaterialForm) => {
    setForm(next);
    setDialogOpen(true);
  };

  const save = async () => {
    const saving = materialInputFromForm(form);
    if (!saving.ok) {
      await notices.notify(saving.message);
      return;
    }
    setBusy(true);
    try {
      await upsertMaterial(saving.input);
      setDialogOpen(false);
      setForm(EMPTY_MATERIAL_FORM);
      await fetchAll();
    } catch (error) {
      console.error("Failed to save material", error);
      await notices.notify("Failed to save material", errorText(error));
    } finally {
      setBusy(false);
    }
  };

  const remove = async (record: MaterialRecord) => {
    if (!(await notices.ask(`Delete material ${record.name}?`))) return;
    try {
      await deleteMaterial(record.id);
      await fetchAll();
    } catch (error) {
      console.error("Failed to delete material", error);
      await notices.notify("Failed to delete material", errorText(error));
    }
  };

  return (
    <AppShell menubarProps={menubarProps} contentClassName="flex flex-col overflow-hidden">
      <div className="flex min-h-0 flex-1 flex-col gap-3 p-4">
        <div className="flex flex-wrap items-end gap-3">
          <h1 className="mr-auto text-xl font-semibold">Material Library</h1>
          <button type="button" className={PRIMARY_BUTTON} onClick={() => openDialog(EMPTY_MATERIAL_FORM)}>
            Add Material
          </button>
        </div>
        <label className="flex max-w-md flex-col gap-1 text-sm font-medium">
          Search Material
          <input
            type="search"
            className={FIELD}
            placeholder="Search by name or notes"
            value={search}
            onChange={(event) => setSearch(event.target.value)}
          />
        </label>

        <div className="min-h-0 flex-1 overflow-auto rounded-md border border-border">
          <table className="w-full border-collapse text-sm">
            <thead>
              <tr>
                {COLUMNS.map(({ title, numeric }) => (
                  <th key={title} className={`${TABLE_HEAD} ${numeric ? "text-center" : ""}`}>
                    {title}
                  </th>
                ))}
              </tr>
            </thead>
            <tbody>
              {shown.length === 0 ? (
                <tr>
                  <td colSpan={COLUMNS.length} className={`${TABLE_CELL} py-6 text-center text-muted-foreground`}>
                    No material found.
                  </td>
                </tr>
              ) : (
                shown.map((record) => (
                  <tr key={record.id} className="hover:bg-accent/40">
                    <td className={`${TABLE_CELL} font-medium`}>{record.name}</td>
                    <td className={`${TABLE_CELL} text-center`}>{conductivityText(record)}</td>
                    <td className={`${TABLE_CELL} text-center`}>{numberText(record.density)}</td>
                    <td className={`${TABLE_CELL} text-center`}>{numberText(record.specificHeat)}</td>
                    <td className={`${TABLE_CELL} text-center`}>{numberText(record.emissivity)}</td>
                    <td className={TABLE_CELL}>
                      <span className="block max-w-[260px] truncate" title={record.notes ?? ""}>
                        {record.notes ? record.notes : "-"}
                      </span>
                    </td>
                    <td className={`${TABLE_CELL} whitespace-nowrap`}>
                      <button
                        type="button"
                        className={`${SMALL_BUTTON} mr-1`}
                        aria-label={`Edit ${record.name}`}
                        title="Edit"
                        onClick={() => openDialog(materialFormFromRecord(record))}
                      >
                        Edit
                      </button>
                      <button
                        type="button"
                        className={SMALL_BUTTON}
                        aria-label={`Delete ${record.name}`}
                        title="Delete"
                        onClick={() => void remove(record)}
                      >
                        Delete
                      </button>
                    </td>
                  </tr>
                ))
              )}
            </tbody>
          </table>
        </div>
      </div>

      <MaterialEditDialog
        open={dialogOpen}
        form={form}
        busy={busy}
        onChange={setForm}
        onCancel={() => setDialogOpen(false)}
        onSave={() => void save()}
      />
      {notices.element}
    </AppShell>
  );
}
