import { Fragment, useEffect, useMemo, useRef, useState } from "react";
import type { KeyboardEvent, ReactNode } from "react";
import { BOARD_VALUE_RANGES, rangeRefusal } from "../../lib/core/fieldRange";
import { typedNumberProblem, typedNumberValue } from "../../lib/core/numberText";
import { effectiveBoardThickness, keyedValues, selectPcbStats, thicknessSourceNote } from "../../lib/model";
import { useWorkspaceStore } from "../workspaceStore";
import {
  cursorText,
  countedText,
  formatCount,
  formatThickness,
  LIBRARY_BUSY_TEXT,
  libraryFailureText,
  libraryText,
  mappingCounts,
  mappingTexts,
  parseThickness,
  sideText,
  sourceLabel,
  sourceLabelShown,
  totalHeatText,
} from "./statusBarText";
import { useLibraryCount } from "./useLibraryCount";
import { noticeFailure } from "./failureNotice";

/**
 * One group of fields. With `shrinkFirst`, the group may be narrower than its fields and its
 * first field gives up its room first (the source label, cut with an ellipsis), so a long
 * name never pushes the board's figures out of the bar.
 */
function FieldRow({ fields, shrinkFirst = false }: { fields: (ReactNode | null)[]; shrinkFirst?: boolean }) {
  const shown = fields.filter((field) => field != null && field !== "");
  return (
    <div className={`flex items-center gap-2 whitespace-nowrap ${shrinkFirst ? "min-w-0" : "shrink-0"}`}>
      {shown.map((field, index) => (
        <Fragment key={index}>
          {index > 0 && (
            <span className="shrink-0 text-border" aria-hidden="true">
              ·
            </span>
          )}
          <span className={shrinkFirst && index === 0 ? "min-w-12 max-w-[28rem] truncate" : "shrink-0"}>{field}</span>
        </Fragment>
      ))}
    </div>
  );
}

/** A library that cannot be read: said in the bar, cut when long, whole on hover. */
function LibraryFailure({ reason }: { reason: string }) {
  const text = libraryFailureText(reason);
  return (
    <span title={text} data-testid="status-library-failure" className="inline-block max-w-[32rem] truncate align-bottom text-destructive">
      {text}
    </span>
  );
}

/** The source label: the file's name, cut when the bar is short of room, whole on hover. */
function SourceLabel({ label }: { label: string }) {
  const { name, whole } = sourceLabelShown(label);
  return (
    <span title={whole} data-testid="status-source">
      {name}
    </span>
  );
}

// A text field with a decimal keyboard, not a number field: a browser's number field hands
// over an empty text (or the digits alone) for what it cannot read, and the one reading of
// typed numbers must see what was typed to say why it refuses it.
/** Board thickness, edited in place: committed on blur or Enter, dropped by Escape. */
function ThicknessField({ thicknessMm, onCommit }: { thicknessMm: number; onCommit: (value: number) => void }) {
  const [text, setText] = useState(() => formatThickness(thicknessMm));
  const [editing, setEditing] = useState(false);
  const dropEdit = useRef(false);

  useEffect(() => {
    if (!editing) setText(formatThickness(thicknessMm));
  }, [thicknessMm, editing]);

  const handleBlur = () => {
    setEditing(false);
    if (dropEdit.current) {
      dropEdit.current = false;
      setText(formatThickness(thicknessMm));
      return;
    }
    const value = parseThickness(text);
    if (value == null) {
      // A text that is no number is refused as every number field refuses it, and a number
      // no board is thick by the board's range; either is said so.
      const tooThick = typedNumberValue(text) > BOARD_VALUE_RANGES.thicknessMm.max;
      const problem = typedNumberProblem(text) ?? (tooThick ? rangeRefusal(BOARD_VALUE_RANGES.thicknessMm) : null);
      if (problem) noticeFailure("Invalid thickness", problem);
      setText(formatThickness(thicknessMm));
      return;
    }
    onCommit(value);
    setText(value.toFixed(3));
  };

  const handleKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "Enter") {
      event.preventDefault();
      event.currentTarget.blur();
    } else if (event.key === "Escape") {
      event.preventDefault();
      dropEdit.current = true;
      setText(formatThickness(thicknessMm));
      event.currentTarget.blur();
    }
  };

  return (
    <input
      type="text"
      inputMode="decimal"
      aria-label="PCB thickness in millimeters"
      className="h-5 w-14 rounded-none border-0 border-b border-border bg-amber-500/10 px-1 text-left font-bold text-foreground outline-none focus:border-primary"
      value={text}
      onFocus={() => setEditing(true)}
      onChange={(event) => setText(event.target.value)}
      onBlur={handleBlur}
      onKeyDown={handleKeyDown}
    />
  );
}

/** The footer of every page: the open project's summary and the viewer's state. */
export function StatusBar() {
  const pcbProject = useWorkspaceStore((state) => state.pcbProject);
  const importedFileName = useWorkspaceStore((state) => state.importedFileName);
  const selectedRefDes = useWorkspaceStore((state) => state.selectedRefDes);
  const viewMode = useWorkspaceStore((state) => state.viewMode);
  const currentSide = useWorkspaceStore((state) => state.currentSide);
  const viewerCoords = useWorkspaceStore((state) => state.viewerCoords);
  const libraryCount = useWorkspaceStore((state) => state.libraryCount);
  const userThicknessMm = useWorkspaceStore((state) => state.userThicknessMm);
  const setUserThicknessMm = useWorkspaceStore((state) => state.setUserThicknessMm);

  const library = useLibraryCount();

  const derived = useMemo(() => {
    const instances = pcbProject ? keyedValues(pcbProject.instances) : [];
    return {
      instances,
      mapping: pcbProject && instances.length > 0 ? mappingTexts(mappingCounts(pcbProject)) : [],
      heat: instances.length > 0 ? totalHeatText(instances) : null,
    };
  }, [pcbProject]);
  const thickness = useMemo(() => effectiveBoardThickness(pcbProject, userThicknessMm), [pcbProject, userThicknessMm]);
  const thicknessNote = thicknessSourceNote(thickness.source);
  const side = useMemo(() => sideText(viewMode, currentSide), [viewMode, currentSide]);
  const stats = selectPcbStats(pcbProject);
  const count = derived.instances.length;
  const source = sourceLabel(pcbProject, importedFileName);

  const boardGroup = pcbProject ? (
    <span className="inline-flex items-center gap-2">
      {stats && <span>W: {stats.width.toFixed(2)}</span>}
      {stats && <span>H: {stats.height.toFixed(2)}</span>}
      <span className="inline-flex items-center gap-1" title={thicknessNote || undefined}>
        T:
        <ThicknessField thicknessMm={thickness.mm} onCommit={setUserThicknessMm} />
        mm{thicknessNote && <span className="italic"> ({thicknessNote})</span>}
      </span>
    </span>
  ) : null;

  return (
    <footer
      role="status"
      aria-live="polite"
      className="flex h-8 shrink-0 items-center justify-between gap-4 overflow-x-auto border-t border-border bg-muted px-3 text-xs text-muted-foreground"
    >
      <FieldRow
        shrinkFirst
        fields={[
          source ? <SourceLabel label={source} /> : null,
          boardGroup,
          count > 0 ? countedText(count, "component", "components") : null,
          ...derived.mapping,
          derived.heat,
          selectedRefDes.length > 0 ? `${formatCount(selectedRefDes.length)} selected` : null,
        ]}
      />
      <FieldRow
        fields={[
          side,
          cursorText(viewMode, viewerCoords),
          libraryText(libraryCount),
          library.busy ? LIBRARY_BUSY_TEXT : null,
          library.failure ? <LibraryFailure reason={library.failure} /> : null,
        ]}
      />
    </footer>
  );
}
