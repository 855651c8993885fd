// The editor page's side of the component panel: the rows and selection it shows, the
// active-only switch it shares with the board views, and the handlers behind its edits.
// Every edit reads the project from the store at that moment and replaces it.
import { useCallback, useMemo, useState } from "react";
import { batchGetParts, upsertPart } from "../../lib/bridge";
import {
  applyInstanceChanges,
  buildComponentListItems,
  updateInstances,
  type InstanceChange,
  type InstancePatch,
} from "../../lib/componentList";
import {
  selectPartForInstance,
  selectPrimaryInstance,
  selectResolvedComponents,
  selectSelectedInstances,
  selectViewComponents,
  type ProjectPayload,
  type ResolvedComponent,
} from "../../lib/model";
import { useWorkspaceStore } from "../../components/workspaceStore";
import { updatePart, updatePartThermal, writePartToLibrary, type PartPatch, type PartThermalPatch } from "../../lib/propertyEditor";
import type { ComponentPanelProps } from "../../components/panel/ComponentPanel";

function editProject(edit: (project: ProjectPayload) => ProjectPayload): void {
  const store = useWorkspaceStore.getState();
  const project = store.pcbProject;
  if (!project) return;
  const next = edit(project);
  if (next !== project) store.setPcbProject(next);
}

export interface ComponentPanelWiring {
  panelProps: ComponentPanelProps;
  /** What the board views are handed: every component, or the active ones while the switch is on. */
  shownComponents: readonly ResolvedComponent[];
}

export function useComponentPanel(): ComponentPanelWiring {
  const project = useWorkspaceStore((state) => state.pcbProject);
  const selectedRefDes = useWorkspaceStore((state) => state.selectedRefDes);
  const primaryRefDes = useWorkspaceStore((state) => state.primaryRefDes);
  const boardKey = useWorkspaceStore((state) => state.projectLoads);
  const [showActiveOnly, setShowActiveOnly] = useState(false);

  const components = useMemo(() => buildComponentListItems(project), [project]);
  const resolved = useMemo(() => selectResolvedComponents(project), [project]);
  const shownComponents = useMemo(() => selectViewComponents(resolved, showActiveOnly), [resolved, showActiveOnly]);
  const selectedInstances = useMemo(() => selectSelectedInstances(project, selectedRefDes), [project, selectedRefDes]);
  const primaryInstance = selectPrimaryInstance(project, primaryRefDes);
  const selectedPart = selectPartForInstance(project, primaryInstance);
  const hasMultipleParts = useMemo(() => new Set(selectedInstances.map((instance) => instance.partId)).size > 1, [selectedInstances]);

  const onSelectRefDesList = useCallback((refDes: string[], primary: string | null) => {
    const store = useWorkspaceStore.getState();
    const list = [...new Set(refDes)];
    store.setSelectedRefDes(list);
    store.setPrimaryRefDes(primary !== null && list.includes(primary) ? primary : (list[0] ?? null));
  }, []);
  const onSelectRefDes = useCallback((refDes: string | null) => {
    const store = useWorkspaceStore.getState();
    store.setSelectedRefDes(refDes === null ? [] : [refDes]);
    store.setPrimaryRefDes(refDes);
  }, []);
  const onUpdateInstances = useCallback((refDes: string[], patch: InstancePatch) => editProject((p) => updateInstances(p, refDes, patch)), []);
  const onApplyInstanceChanges = useCallback((changes: InstanceChange[]) => editProject((p) => applyInstanceChanges(p, changes)), []);
  const onUpdatePart = useCallback((partKey: string, patch: PartPatch) => editProject((p) => updatePart(p, partKey, patch)), []);
  const onUpdatePartThermal = useCallback(
    (partKey: string, patch: PartThermalPatch) => editProject((p) => updatePartThermal(p, partKey, patch)),
    [],
  );
  const onUpdatePartLibrary = useCallback(async (partKey: string) => {
    const result = await writePartToLibrary(
      {
        getProject: () => useWorkspaceStore.getState().pcbProject,
        setProject: (next) => useWorkspaceStore.getState().setPcbProject(next),
        batchGetParts,
        upsertPart,
      },
      partKey,
    );
    return result.written;
  }, []);

  return {
    shownComponents,
    panelProps: {
      boardKey,
      components,
      primaryRefDes,
      selectedRefDes,
      showActiveOnly,
      onShowActiveOnlyChange: setShowActiveOnly,
      onSelectRefDes,
      onSelectRefDesList,
      onUpdateInstancesFromTable: onUpdateInstances,
      onApplyInstanceChanges,
      selectedInstances,
      primaryInstance,
      selectedPart,
      hasMultipleParts,
      onUpdateInstances,
      onUpdatePart,
      onUpdatePartThermal,
      onUpdatePartLibrary,
    },
  };
}
