// The three tabs of the property editor. Each change updates the form and is sent at once
// through the handler the tab is given.
import { useRef } from "react";
import { BOARD_VALUE_RANGES, typedValueProblem } from "../../lib/core/fieldRange";
import type { ComponentInstance, PartDefinition } from "../../lib/model";
import {
  formatFixed,
  parseOptionalNumber,
  partMaterialPatch,
  partNumberPatch,
  partNumberProblem,
  partTextPatch,
  timEnabledPatch,
  timMaterialPatch,
  timThicknessPatch,
  viaEnabledPatch,
  viaMaterialPatch,
  type PartNumberField,
  type PartPatch,
  type PartThermalPatch,
  type PropertyForm,
} from "../../lib/propertyEditor";
import type { InstancePatch } from "../../lib/componentList";
import { DownloadIcon, UploadIcon } from "./panelIcons";
import { CheckField, MaterialSelect, ReadOnlyField, TextInput, type MaterialOption } from "./propertyFields";

export type SetForm = (change: Partial<PropertyForm>) => void;

export interface InstanceTabProps {
  form: PropertyForm;
  setForm: SetForm;
  primary: ComponentInstance;
  part: PartDefinition | null;
  selected: readonly ComponentInstance[];
  powerMixed: boolean;
  onUpdateInstances: (refDes: string[], patch: InstancePatch) => void;
}

export function InstanceTab({ form, setForm, primary, part, selected, powerMixed, onUpdateInstances }: InstanceTabProps) {
  const send = (patch: InstancePatch) => {
    if (selected.length > 0) onUpdateInstances(selected.map((instance) => instance.refDes), patch);
  };
  return (
    <div className="grid grid-cols-2 gap-3">
      <ReadOnlyField label="Reference" value={primary.refDes} />
      <ReadOnlyField label="Part Number" value={part?.partNumber || "-"} />
      <ReadOnlyField label="Side" value={primary.side || "-"} />
      <ReadOnlyField label="Rotation (deg)" value={formatFixed(primary.rotation, 3)} />
      <ReadOnlyField label="X (mm)" value={formatFixed(primary.x, 6)} />
      <ReadOnlyField label="Y (mm)" value={formatFixed(primary.y, 6)} />
      <div className="col-span-2">
        <TextInput
          label={powerMixed ? "Power Dissipation (W) (Mixed)" : "Power Dissipation (W)"}
          value={form.power}
          placeholder={powerMixed ? "Mixed" : "0.0"}
          problem={typedValueProblem(form.power, BOARD_VALUE_RANGES.power)}
          onChange={(text) => {
            setForm({ power: text });
            // A text that does not read, or a power no part has, keeps the stored power; the field says why.
            if (!typedValueProblem(text, BOARD_VALUE_RANGES.power)) send({ powerDissipationW: parseOptionalNumber(text) });
          }}
        />
      </div>
      <CheckField
        label="Active"
        checked={form.active}
        onChange={(active) => {
          setForm({ active });
          send({ active });
        }}
      />
      <CheckField
        label="Visible"
        checked={form.visible}
        onChange={(visible) => {
          setForm({ visible });
          send({ visible });
        }}
      />
    </div>
  );
}

export interface PartTabProps {
  form: PropertyForm;
  setForm: SetForm;
  part: PartDefinition;
  materials: readonly MaterialOption[];
  onPatch: (patch: PartPatch) => void;
  onUpload: (file: File) => Promise<string | null>;
  onDownload: (path: string) => void;
  writing: boolean;
  onWriteBack: () => void;
}

const NUMBER_FIELDS: readonly { label: string; key: "height" | "rjb" | "rjc" | "tjLimit" | "tcLimit"; field: PartNumberField }[] = [
  { label: "Height (H)", key: "height", field: "heightMm" },
  { label: "Rjb (K/W)", key: "rjb", field: "rjbKPerW" },
  { label: "Rjc (K/W)", key: "rjc", field: "rjcKPerW" },
  { label: "Tj Limit (degC)", key: "tjLimit", field: "tjLimitC" },
  { label: "Tc Limit (degC)", key: "tcLimit", field: "tcLimitC" },
];

export function PartTab({ form, setForm, part, materials, onPatch, onUpload, onDownload, writing, onWriteBack }: PartTabProps) {
  const fileInput = useRef<HTMLInputElement>(null);
  const setPath = (text: string) => {
    setForm({ thermalModelPath: text });
    onPatch(partTextPatch("thermalModelPath", text));
  };
  const upload = async (input: HTMLInputElement) => {
    const file = input.files?.[0];
    try {
      if (file) {
        const path = await onUpload(file);
        if (path !== null) setPath(path);
      }
    } finally {
      input.value = ""; // the same file can be chosen again
    }
  };
  const path = form.thermalModelPath.trim();
  return (
    <div className="grid grid-cols-2 gap-3">
      <div className="col-span-2">
        <ReadOnlyField label="Part Number" value={part.partNumber || "-"} />
      </div>
      <div className="col-span-2">
        <TextInput
          label="Description"
          value={form.description}
          placeholder="Description"
          onChange={(text) => {
            setForm({ description: text });
            onPatch(partTextPatch("description", text));
          }}
        />
      </div>
      <TextInput
        label="Power (W)"
        value={form.partPower}
        placeholder="Default"
        problem={partNumberProblem("defaultPowerW", form.partPower)}
        onChange={(text) => {
          setForm({ partPower: text });
          onPatch(partNumberPatch("defaultPowerW", text));
        }}
      />
      <MaterialSelect
        label="Material"
        value={form.materialName}
        placeholder="Assign material"
        materials={materials}
        onChange={(choice) => {
          setForm({ materialName: choice });
          onPatch(partMaterialPatch(choice));
        }}
      />
      <div className="col-span-2 text-xs font-semibold text-foreground">Dimensions (mm)</div>
      <ReadOnlyField label="Length (L)" value={formatFixed(part.lengthMm, 3)} />
      <ReadOnlyField label="Width (W)" value={formatFixed(part.widthMm, 3)} />
      {NUMBER_FIELDS.map(({ label, key, field }) => (
        <TextInput
          key={key}
          label={label}
          value={form[key]}
          placeholder="-"
          problem={partNumberProblem(field, form[key])}
          onChange={(text) => {
            setForm({ [key]: text });
            onPatch(partNumberPatch(field, text));
          }}
        />
      ))}
      <div className="col-span-2 flex items-end gap-2">
        <div className="min-w-0 flex-1">
          <TextInput label="Thermal Model" value={form.thermalModelPath} placeholder="Model path" onChange={setPath} />
        </div>
        <button
          type="button"
          className="flex h-8 items-center gap-1 rounded-md border border-input px-2 text-sm hover:bg-accent"
          onClick={() => fileInput.current?.click()}
        >
          <UploadIcon /> Upload
        </button>
        {path !== "" && (
          <button
            type="button"
            title="Download Model"
            aria-label="Download Model"
            className="flex h-8 w-8 items-center justify-center rounded-md border border-input hover:bg-accent"
            onClick={() => onDownload(path)}
          >
            <DownloadIcon />
          </button>
        )}
        <input ref={fileInput} type="file" hidden data-testid="thermal-model-input" onChange={(event) => void upload(event.currentTarget)} />
      </div>
      <button
        type="button"
        disabled={writing}
        onClick={onWriteBack}
        className="col-span-2 h-9 rounded-md bg-primary text-sm font-medium text-primary-foreground hover:bg-primary/90 disabled:opacity-60"
      >
        {writing ? "Updating..." : "Update Part Library"}
      </button>
    </div>
  );
}

export interface ThermalTabProps {
  form: PropertyForm;
  setForm: SetForm;
  part: PartDefinition;
  materials: readonly MaterialOption[];
  onPatch: (patch: PartThermalPatch) => void;
}

export function ThermalTab({ form, setForm, part, materials, onPatch }: ThermalTabProps) {
  return (
    <div className="flex flex-col gap-3">
      <fieldset className="flex flex-col gap-3 rounded-md border border-border p-3">
        <legend className="px-1 text-xs font-semibold">TIM</legend>
        <CheckField
          label="Has TIM"
          checked={form.timEnabled}
          onChange={(enabled) => {
            setForm({ timEnabled: enabled });
            onPatch(timEnabledPatch(part, enabled));
          }}
        />
        <TextInput
          label="TIM Thickness (mm)"
          value={form.timThicknessMm}
          placeholder="e.g. 1.0"
          disabled={!form.timEnabled}
          onChange={(text) => {
            setForm({ timThicknessMm: text });
            onPatch(timThicknessPatch(part, text));
          }}
        />
        <MaterialSelect
          label="TIM Material"
          value={form.timMaterialName}
          placeholder="Assign TIM material"
          materials={materials}
          disabled={!form.timEnabled}
          onChange={(choice) => {
            setForm({ timMaterialName: choice });
            onPatch(timMaterialPatch(part, choice));
          }}
        />
      </fieldset>
      <fieldset className="flex flex-col gap-3 rounded-md border border-border p-3">
        <legend className="px-1 text-xs font-semibold">Thermal Via</legend>
        <CheckField
          label="Has Via"
          checked={form.viaEnabled}
          onChange={(enabled) => {
            setForm({ viaEnabled: enabled });
            onPatch(viaEnabledPatch(part, enabled));
          }}
        />
        <MaterialSelect
          label="Via Material"
          value={form.viaMaterialName}
          placeholder="Assign via material"
          materials={materials}
          disabled={!form.viaEnabled}
          onChange={(choice) => {
            setForm({ viaMaterialName: choice });
            onPatch(viaMaterialPatch(part, choice));
          }}
        />
      </fieldset>
    </div>
  );
}
