// The library materials a thermal export dialog offers, loaded each time it opens.
import { useEffect, useState } from "react";
import { errorText, getMaterials } from "../../lib/bridge";
import type { MaterialRecord } from "../../lib/bridge";
import { defaultMaterialName } from "./thermalDialogRules";
import type { DialogMaterialKind } from "./thermalDialogRules";
import { noticeFailure } from "../shell/failureNotice";

export interface DialogMaterials {
  materials: MaterialRecord[];
  loading: boolean;
  chosenName: string;
  setChosenName: (name: string) => void;
}

export function useDialogMaterials(
  open: boolean,
  kind: DialogMaterialKind,
  load: () => Promise<MaterialRecord[]> = () => getMaterials(),
): DialogMaterials {
  const [materials, setMaterials] = useState<MaterialRecord[]>([]);
  const [loading, setLoading] = useState(false);
  const [chosenName, setChosenName] = useState("");

  useEffect(() => {
    if (!open) return;
    let current = true;
    setLoading(true);
    setChosenName("");
    load()
      .then((list) => {
        if (!current) return;
        setMaterials(list);
        setChosenName(defaultMaterialName(list, kind));
      })
      .catch((error: unknown) => {
        if (!current) return;
        setMaterials([]);
        noticeFailure("Unable to load materials", errorText(error));
      })
      .finally(() => {
        if (current) setLoading(false);
      });
    return () => {
      current = false;
    };
    // Loaded once per opening; `load` is the same command every time.
  }, [open, kind]);

  return { materials, loading, chosenName, setChosenName };
}
