// The editor's left pane: the component list above, the property editor below, with a
// drag handle between them.
import { Group, Panel, Separator } from "react-resizable-panels";
import { ComponentList, type ComponentListProps } from "./ComponentList";
import { ComponentPropertiesPanel, type ComponentPropertiesPanelProps } from "./ComponentPropertiesPanel";

export type ComponentPanelProps = Omit<ComponentListProps, "onUpdateInstances"> &
  ComponentPropertiesPanelProps & {
    /** The page's instance update; the list and the property editor share it. */
    onUpdateInstancesFromTable: ComponentListProps["onUpdateInstances"];
    /**
     * Changes with each new board (the store's `projectLoads`): the list then starts afresh,
     * at the top with its groups closed and no search, as the selection does.
     */
    boardKey?: number;
  };

export function ComponentPanel(props: ComponentPanelProps) {
  return (
    <Group orientation="vertical" className="h-full min-h-0">
      <Panel id="component-list" defaultSize="68%" minSize="35%" className="min-h-0">
        <ComponentList
          key={props.boardKey}
          components={props.components}
          primaryRefDes={props.primaryRefDes}
          selectedRefDes={props.selectedRefDes}
          showActiveOnly={props.showActiveOnly}
          onShowActiveOnlyChange={props.onShowActiveOnlyChange}
          onSelectRefDes={props.onSelectRefDes}
          onSelectRefDesList={props.onSelectRefDesList}
          onUpdateInstances={props.onUpdateInstancesFromTable}
          onApplyInstanceChanges={props.onApplyInstanceChanges}
        />
      </Panel>
      <Separator className="h-1 bg-border outline-none data-[separator=active]:bg-primary data-[separator=hover]:bg-primary/50" />
      <Panel id="property-editor" defaultSize="32%" minSize="20%" className="min-h-0">
        <ComponentPropertiesPanel
          selectedInstances={props.selectedInstances}
          primaryInstance={props.primaryInstance}
          selectedPart={props.selectedPart}
          hasMultipleParts={props.hasMultipleParts}
          onUpdateInstances={props.onUpdateInstances}
          onUpdatePart={props.onUpdatePart}
          onUpdatePartThermal={props.onUpdatePartThermal}
          onUpdatePartLibrary={props.onUpdatePartLibrary}
        />
      </Panel>
    </Group>
  );
}
