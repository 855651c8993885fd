// Small item lists for the component list's tests.
import type { ComponentListItem } from "../../lib/componentList/items";

export function item(refDes: string, partNumber: string, extra: Partial<ComponentListItem> = {}): ComponentListItem {
  return { refDes, partNumber, active: true, visible: true, ...extra };
}
