import { useEffect, useMemo, useRef, useState } from "react";
import type { ChangeEvent } from "react";
import { useNavigate } from "react-router";
import { toast } from "sonner";
import { useModalNotices } from "../../components/dialogs";
import { AppShell } from "../../components/shell";
import type { AppMenubarProps } from "../../components/shell";
import { downloadBlob } from "../../components/shell/download";
import {
  batchGetParts,
  deletePart,
  errorText,
  getMaterials,
  getParts,
  importPartRows,
  pickExcelSavePath,
  readBinaryFile,
  saveThermalModel,
  upsertPart,
  writeBase64File,
} from "../../lib/bridge";
import type { PartRecord } from "../../lib/bridge";
import { importRowsProblem, importSummaryText, leftOutPartsText, partRecordProblem, rowPartNumbers, withStoredRja } from "../../lib/library";
import { FileSavedActions } from "./FileSavedActions";
import { LibraryPager } from "./LibraryPager";
import { DEFAULT_PAGE_SIZE, PAGE_SIZES, clampPage, pageCount, pageSlice, showingText } from "./libraryPaging";
import { BUTTON, FIELD, PRIMARY_BUTTON } from "./libraryStyles";
import { PartEditDialog } from "./PartEditDialog";
import { PartLibraryTable } from "./PartLibraryTable";
import type { MaterialChoice } from "./PartEditDialog";
import { basename } from "../../lib/core/basename";
import { EMPTY_PART_FORM, partFormFromRecord, partFormProblem, partInputFromForm, replacesOtherRecord } from "./partForm";
import type { PartForm } from "./partForm";
import { defaultPartWorkbookClient } from "./partWorkbookClient";
import { usePartList } from "./usePartList";
import type { PartListStatus } from "./usePartList";
import { hostLog, noticeFailure } from "../../components/shell/failureNotice";
import { libraryFailureText } from "../../components/shell/statusBarText";


/** Offers the stored file at a path as a download. */
async function downloadModel(path: string) {
  try {
    const bytes = await readBinaryFile(path);
    await downloadBlob(new Blob([bytes as Uint8Array<ArrayBuffer>]), basename(path));
  } catch (error) {
    console.error("Download error:", error);
    noticeFailure("Failed to download model file", errorText(error));
  }
}

/** The table's one row while it has no records to show. */
function emptyListText(status: PartListStatus): string {
  if (status.kind === "loading") return "Loading parts…";
  if (status.kind === "busy") return "The library is busy.";
  if (status.kind === "failed") return "The library could not be read.";
  return "No parts found.";
}

/** "/library": browse, search, edit, import and export the part library. */
export function PartLibraryPage() {
  const navigate = useNavigate();
  const menubarProps = useMemo<AppMenubarProps>(() => ({ onNew: () => navigate("/") }), [navigate]);
  const notices = useModalNotices();
  const { records, status, search, setSearch, fetchNow } = usePartList();
  const [pageSize, setPageSize] = useState<number>(DEFAULT_PAGE_SIZE);
  const [page, setPage] = useState(1);
  const [dialogOpen, setDialogOpen] = useState(false);
  const [form, setForm] = useState<PartForm>(EMPTY_PART_FORM);
  const [busy, setBusy] = useState(false);
  const [materials, setMaterials] = useState<MaterialChoice[]>([]);
  const importInput = useRef<HTMLInputElement>(null);
  // Reading and writing workbooks runs in a worker; the page says what it is doing meanwhile.
  const [workbooks] = useState(defaultPartWorkbookClient);
  const [working, setWorking] = useState<string | null>(null);

  useEffect(() => {
    getMaterials()
      .then((list) => setMaterials(list.map(({ id, name }) => ({ id, name }))))
      .catch((error: unknown) => console.error("Failed to fetch materials", error));
  }, []);

  // Fewer records (a delete, a narrower search) can leave the page past the end.
  const count = pageCount(records.length, pageSize);
  useEffect(() => setPage((current) => clampPage(current, records.length, pageSize)), [records.length, pageSize]);
  const shownPage = Math.min(page, count);
  const rows = pageSlice(records, shownPage, pageSize);

  const changeSearch = (text: string) => {
    setSearch(text);
    setPage(1);
  };

  const openDialog = (next: PartForm) => {
    setForm(next);
    setDialogOpen(true);
  };

  const save = async () => {
    const input = partInputFromForm(form);
    if (input.partNumber === "") {
      await notices.notify("Part number is required");
      return;
    }
    const problem = partFormProblem(form);
    if (problem) {
      await notices.notify("A number field does not read as a number", problem);
      return;
    }
    // Refused here in the library's words, as it would refuse the part, before anything is sent.
    const refused = partRecordProblem(input);
    if (refused) {
      await notices.notify("Failed to save component", refused);
      return;
    }
    setBusy(true);
    try {
      const existing = await batchGetParts([input.partNumber]);
      if (replacesOtherRecord(form, existing)) {
        const replace = await notices.ask(
          `Component ${input.partNumber} already exists. Replace it?`,
          "Its stored values are overwritten by this form.",
        );
        if (!replace) return;
      }
      await upsertPart(input);
      setDialogOpen(false);
      setForm(EMPTY_PART_FORM);
      await fetchNow();
    } catch (error) {
      console.error("Failed to save component", error);
      await notices.notify("Failed to save component", errorText(error));
    } finally {
      setBusy(false);
    }
  };

  const remove = async (record: PartRecord) => {
    if (!(await notices.ask(`Are you sure you want to delete component ${record.partNumber}?`))) return;
    try {
      await deletePart(record.partNumber);
      await fetchNow();
    } catch (error) {
      console.error("Failed to delete component", error);
      await notices.notify("Failed to delete component", errorText(error));
    }
  };

  const uploadModel = async (file: File) => {
    setBusy(true);
    try {
      const stored = await saveThermalModel(file);
      setForm((current) => ({ ...current, thermalModelPath: stored }));
    } catch (error) {
      console.error("Upload error:", error);
      await notices.notify("Error uploading model file", errorText(error));
    } finally {
      setBusy(false);
    }
  };

  const importWorkbook = async (event: ChangeEvent<HTMLInputElement>) => {
    const file = event.target.files?.[0];
    if (!file) return;
    try {
      setWorking(`Reading ${file.name}…`);
      const { rows, notes } = await workbooks.read(file);
      // A row the library would refuse ends the import before any of it is sent.
      const tooLong = importRowsProblem(rows);
      if (tooLong) throw new Error(tooLong);
      setWorking(`Writing ${rows.length.toLocaleString()} parts to the library…`);
      const stored = await batchGetParts(rowPartNumbers(rows));
      const answer = await importPartRows(await withStoredRja(rows, stored));
      setWorking("Listing the library…");
      await fetchNow();
      setWorking(null);
      await notices.notify(importSummaryText(answer.message, notes));
    } catch (error) {
      setWorking(null);
      console.error("Failed to import Excel", error);
      const reason = errorText(error);
      // The message box is gone once closed: the log keeps why the import failed.
      hostLog(`Failed to import Excel: ${file.name}: ${reason}`, "error");
      await notices.notify("Failed to import Excel", reason);
    } finally {
      setWorking(null);
      if (importInput.current) importInput.current.value = "";
    }
  };

  const exportLibrary = async () => {
    try {
      setWorking("Reading the library…");
      const all = await getParts(null);
      setWorking(null);
      if (all.length === 0) {
        toast.info("No parts to export");
        return;
      }
      const path = await pickExcelSavePath("Part Library.xlsx", "library");
      if (!path) return;
      setWorking(`Writing ${all.length.toLocaleString()} parts to the workbook…`);
      const { base64, written, leftOut } = await workbooks.build(all);
      if (written === 0) throw new Error(leftOutPartsText(leftOut));
      await writeBase64File(path, base64);
      setWorking(null);
      toast.success("Part library exported", { description: <FileSavedActions path={path} /> });
      if (leftOut.length > 0) await notices.notify("Some parts were left out of the workbook", leftOutPartsText(leftOut));
    } catch (error) {
      console.error("Failed to export part library", error);
      noticeFailure("Part library export failed", errorText(error));
    } finally {
      setWorking(null);
    }
  };

  const saveTemplate = async () => {
    try {
      const path = await pickExcelSavePath("Library Template.xlsx", "template");
      if (!path) return;
      await writeBase64File(path, (await workbooks.build()).base64);
      toast.success("Template downloaded", { description: <FileSavedActions path={path} /> });
    } catch (error) {
      console.error("Failed to export template", error);
      noticeFailure("Template export failed", errorText(error));
    }
  };

  return (
    <AppShell menubarProps={menubarProps} contentClassName="flex flex-col overflow-hidden">
      <div className="flex min-h-0 flex-1 flex-col gap-3 p-4">
        <div className="flex flex-wrap items-center gap-2">
          <h1 className="mr-auto text-xl font-semibold">Components Library</h1>
          <button type="button" className={BUTTON} disabled={working !== null} onClick={() => importInput.current?.click()}>
            Import from Excel
          </button>
          <input
            ref={importInput}
            type="file"
            accept=".xlsx,.xls"
            className="hidden"
            aria-label="Excel workbook"
            onChange={(event) => void importWorkbook(event)}
          />
          <button type="button" className={BUTTON} disabled={working !== null} onClick={() => void exportLibrary()}>
            Export Library
          </button>
          <button type="button" className={BUTTON} onClick={() => void saveTemplate()}>
            Save Template
          </button>
          <button type="button" className={PRIMARY_BUTTON} onClick={() => openDialog(EMPTY_PART_FORM)}>
            Add New Part
          </button>
        </div>

        <div className="relative max-w-md">
          <input
            type="search"
            className={`${FIELD} pr-8`}
            placeholder="Search part number, vendor code, or description..."
            value={search}
            onChange={(event) => changeSearch(event.target.value)}
            onKeyDown={(event) => {
              if (event.key === "Enter") void fetchNow();
            }}
          />
          {search.trim() !== "" && (
            <button
              type="button"
              aria-label="Clear search"
              title="Clear search"
              className="absolute top-1/2 right-2 -translate-y-1/2 text-muted-foreground hover:text-foreground"
              onClick={() => {
                changeSearch("");
                void fetchNow("");
              }}
            >
              ×
            </button>
          )}
        </div>

        {working !== null && (
          <p role="status" aria-live="polite" className="text-sm text-muted-foreground">
            {working}
          </p>
        )}
        {status.kind === "busy" && (
          <p role="status" className="rounded-md border border-amber-500/40 bg-amber-500/10 px-3 py-2 text-sm">
            The library is busy: {status.reason}. Another program holds it locked; the list is asked for again as soon as it
            is free.
          </p>
        )}
        {status.kind === "failed" && (
          <p role="alert" className="rounded-md border border-destructive/40 bg-destructive/10 px-3 py-2 text-sm">
            {libraryFailureText(status.reason)}
          </p>
        )}

        <PartLibraryTable
          rows={rows}
          emptyText={emptyListText(status)}
          onEdit={(record) => openDialog(partFormFromRecord(record))}
          onDelete={(record) => void remove(record)}
          onDownloadModel={(path) => void downloadModel(path)}
        />

        <div className="flex flex-wrap items-center justify-between gap-2">
          <span className="text-sm text-muted-foreground">{showingText(shownPage, pageSize, records.length)}</span>
          <div className="flex items-center gap-3">
            <label className="flex items-center gap-2 text-sm">
              Rows/Page
              <select
                className="rounded-md border border-border bg-background px-2 py-1 text-sm"
                value={pageSize}
                onChange={(event) => {
                  setPageSize(Number(event.target.value));
                  setPage(1);
                }}
              >
                {PAGE_SIZES.map((size) => (
                  <option key={size} value={size}>
                    {size}
                  </option>
                ))}
              </select>
            </label>
            <LibraryPager page={shownPage} count={count} onPage={setPage} />
          </div>
        </div>
      </div>

      <PartEditDialog
        open={dialogOpen}
        form={form}
        materials={materials}
        busy={busy}
        onChange={setForm}
        onCancel={() => setDialogOpen(false)}
        onSave={() => void save()}
        onUploadModel={(file) => void uploadModel(file)}
        onDownloadModel={(path) => void downloadModel(path)}
      />
      {notices.element}
    </AppShell>
  );
}
