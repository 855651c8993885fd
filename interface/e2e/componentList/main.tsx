// Test page of the component list, used by its browser test only: the list over the project
// store, with the editor page's selection handlers, in a pane of the editor's size. Hooks on
// `window.__componentList` load a project and read the store.
import "./componentList.css";
import { StrictMode, useMemo } from "react";
import { createRoot } from "react-dom/client";
import { ComponentList } from "../../components/panel/ComponentList";
import { buildComponentListItems } from "../../lib/componentList";
import { useWorkspaceStore } from "../../components/workspaceStore";
import { projectFromIdf } from "../view2d/idfProject";

function selectList(refDes: string[], primary: string | null) {
  const store = useWorkspaceStore.getState();
  const list = [...new Set(refDes)];
  store.setSelectedRefDes(list);
  store.setPrimaryRefDes(primary !== null && list.includes(primary) ? primary : (list[0] ?? null));
}

function Page() {
  const project = useWorkspaceStore((state) => state.pcbProject);
  const selectedRefDes = useWorkspaceStore((state) => state.selectedRefDes);
  const primaryRefDes = useWorkspaceStore((state) => state.primaryRefDes);
  const components = useMemo(() => buildComponentListItems(project), [project]);
  return (
    <div className="flex h-[520px] w-[400px] flex-col border border-border">
      <ComponentList
        components={components}
        primaryRefDes={primaryRefDes}
        selectedRefDes={selectedRefDes}
        onSelectRefDesList={selectList}
        onUpdateInstances={() => {}}
      />
    </div>
  );
}

const hooks = {
  store: useWorkspaceStore,
  loadIdf(emnText: string, empText: string, fileName: string) {
    useWorkspaceStore.getState().setPcbProject(projectFromIdf(emnText, empText, fileName));
  },
};

(window as unknown as { __componentList: typeof hooks }).__componentList = hooks;

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <Page />
  </StrictMode>,
);
