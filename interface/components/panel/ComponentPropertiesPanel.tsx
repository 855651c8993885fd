// The property editor under the component list: the primary instance with its part, in
// three tabs. Edits go live through the page's handlers; the form is loaded again only
// when the primary, its part number or the selection's size changes.
import { useCallback, useEffect, useRef, useState } from "react";
import { toast } from "sonner";
import { errorText, getMaterials, readBinaryFile, saveThermalModel } from "../../lib/bridge";
import type { InstancePatch } from "../../lib/componentList";
import type { ComponentInstance, PartDefinition } from "../../lib/model";
import {
  INITIAL_PROPERTY_FORM,
  downloadThermalModel,
  formLoadKey,
  loadPropertyForm,
  selectionPower,
  type PartPatch,
  type PartThermalPatch,
  type PropertyForm,
} from "../../lib/propertyEditor";
import { cx } from "../shell/cx";
import { downloadBlob } from "../shell/download";
import { MatchStatusBadge } from "./MatchStatusBadge";
import type { MaterialOption } from "./propertyFields";
import { InstanceTab, PartTab, ThermalTab } from "./PropertyTabs";
import { noticeFailure } from "../shell/failureNotice";

export interface ComponentPropertiesPanelProps {
  selectedInstances: readonly ComponentInstance[];
  primaryInstance: ComponentInstance | null;
  selectedPart: PartDefinition | null;
  hasMultipleParts: boolean;
  onUpdateInstances: (refDes: string[], patch: InstancePatch) => void;
  onUpdatePart: (partKey: string, patch: PartPatch) => void;
  onUpdatePartThermal: (partKey: string, patch: PartThermalPatch) => void;
  /** Rejects when the library command fails; answers false when nothing was written. */
  onUpdatePartLibrary: (partKey: string) => Promise<boolean>;
}

type TabName = "Instance" | "Part" | "Thermal";
const TABS: readonly TabName[] = ["Instance", "Part", "Thermal"];

/**
 * The material names, fetched when the panel opens (it lives as long as the editor page).
 * A fetch that fails (the library busy at start) is told, and the list is asked again each
 * time `asked` changes (the Part or Thermal tab shown again) until it arrives.
 */
function useMaterials(asked: number): MaterialOption[] {
  const [materials, setMaterials] = useState<MaterialOption[]>([]);
  const loaded = useRef(false);
  useEffect(() => {
    if (loaded.current) return;
    let live = true;
    getMaterials().then(
      (list) => {
        if (!live) return;
        loaded.current = true;
        setMaterials(list.map(({ id, name }) => ({ id, name })));
      },
      (error: unknown) => {
        console.error("Failed to load materials", error);
        if (live) noticeFailure("Unable to load materials", errorText(error));
      },
    );
    return () => {
      live = false;
    };
  }, [asked]);
  return materials;
}

export function ComponentPropertiesPanel(props: ComponentPropertiesPanelProps) {
  const { selectedInstances, primaryInstance, selectedPart, hasMultipleParts } = props;
  const [tab, setTab] = useState<TabName>("Instance");
  // Each showing of a tab with material selectors asks for a list that has not arrived.
  const [materialsAsked, setMaterialsAsked] = useState(0);
  const materials = useMaterials(materialsAsked);
  const showTab = (name: TabName) => {
    setTab(name);
    if (name !== "Instance") setMaterialsAsked((count) => count + 1);
  };
  const [writing, setWriting] = useState(false);

  const loadKey = formLoadKey(primaryInstance, selectedPart, selectedInstances.length);
  const [form, setFormState] = useState<PropertyForm>(INITIAL_PROPERTY_FORM);
  const [loadedKey, setLoadedKey] = useState<string | null>(null);
  if (loadedKey !== loadKey) {
    setLoadedKey(loadKey);
    setFormState(loadPropertyForm(primaryInstance, selectedPart, selectedInstances));
  }
  const setForm = useCallback((change: Partial<PropertyForm>) => setFormState((current) => ({ ...current, ...change })), []);

  const partKey = primaryInstance?.partId ?? null;
  const singlePart = selectedPart !== null && !hasMultipleParts ? selectedPart : null;

  const upload = async (file: File): Promise<string | null> => {
    try {
      return await saveThermalModel(file);
    } catch (error) {
      console.error(error);
      noticeFailure("Failed to upload thermal model", errorText(error));
      return null;
    }
  };

  const download = (path: string) => {
    downloadThermalModel(path, { readBinaryFile, download: downloadBlob }).catch((error: unknown) => {
      console.error("Thermal model download failed:", error);
      noticeFailure("Failed to download thermal model", errorText(error));
    });
  };

  const writeBack = async () => {
    if (!partKey || !singlePart) return;
    setWriting(true);
    try {
      if (await props.onUpdatePartLibrary(partKey)) {
        toast.success("Library Updated", { description: `Updated part ${singlePart.partNumber} in library.` });
      }
    } catch (error) {
      console.error(error);
      noticeFailure("Error", `Failed to update part library: ${errorText(error)}`);
    } finally {
      setWriting(false);
    }
  };

  const title =
    selectedInstances.length > 1
      ? `${selectedInstances.length} Components Selected`
      : `Component Properties${primaryInstance ? ` - ${primaryInstance.refDes}` : ""}`;

  return (
    <div className="flex h-full min-h-0 flex-col" data-testid="property-editor">
      <div className="flex h-10 shrink-0 items-center justify-between gap-2 border-b border-border px-3">
        <h2 className="truncate text-sm font-semibold">{title}</h2>
        <MatchStatusBadge part={selectedPart} />
      </div>
      {!primaryInstance ? (
        <div className="flex flex-1 items-center justify-center p-4 text-sm text-muted-foreground">Select a component to view properties</div>
      ) : (
        <div className="flex min-h-0 flex-1 flex-col">
          <div role="tablist" aria-label="Properties" className="mx-3 mt-2 inline-flex h-8 shrink-0 items-center rounded-md bg-muted p-0.5 text-sm">
            {TABS.map((name) => (
              <button
                key={name}
                type="button"
                role="tab"
                aria-selected={tab === name}
                className={cx("h-7 flex-1 rounded px-3", tab === name ? "bg-background font-medium shadow-sm" : "text-muted-foreground hover:text-foreground")}
                onClick={() => showTab(name)}
              >
                {name}
              </button>
            ))}
          </div>
          <div key={tab} role="tabpanel" aria-label={tab} className="min-h-0 flex-1 overflow-y-auto p-3">
            {tab === "Instance" ? (
              <InstanceTab
                form={form}
                setForm={setForm}
                primary={primaryInstance}
                part={selectedPart}
                selected={selectedInstances}
                powerMixed={selectionPower(selectedInstances).mixed}
                onUpdateInstances={props.onUpdateInstances}
              />
            ) : !singlePart || !partKey ? (
              <div className="p-4 text-center text-sm text-muted-foreground">Multiple parts selected</div>
            ) : tab === "Part" ? (
              <PartTab
                form={form}
                setForm={setForm}
                part={singlePart}
                materials={materials}
                onPatch={(patch) => props.onUpdatePart(partKey, patch)}
                onUpload={upload}
                onDownload={download}
                writing={writing}
                onWriteBack={() => void writeBack()}
              />
            ) : (
              <ThermalTab form={form} setForm={setForm} part={singlePart} materials={materials} onPatch={(patch) => props.onUpdatePartThermal(partKey, patch)} />
            )}
          </div>
        </div>
      )}
    </div>
  );
}
