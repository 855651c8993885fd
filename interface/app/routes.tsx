// The route table: one React application, so a change of page keeps the store.
// A reload of any route is answered with index.html by the host and shows
// that route again.
//
// Each page draws its own <AppShell menubarProps={...}> (see components/shell).

import { lazy, Suspense, type ComponentType, type LazyExoticComponent } from "react";
import { Route, Routes } from "react-router";
import { EditorPage } from "../pages/editor/EditorPage";
import { NotFoundPage } from "./NotFoundPage";
import { RootLayout } from "./RootLayout";

// The editor is the first page; every other one loads the first time it is shown.
function lazyPage<Name extends string>(load: () => Promise<Record<Name, ComponentType>>, name: Name): LazyExoticComponent<ComponentType> {
  return lazy(async () => ({ default: (await load())[name] }));
}

const WorkspacePage = lazyPage(() => import("../pages/workspace/WorkspacePage"), "WorkspacePage");
const SettingsPage = lazyPage(() => import("../pages/settings/SettingsPage"), "SettingsPage");
const PartLibraryPage = lazyPage(() => import("../pages/library/PartLibraryPage"), "PartLibraryPage");
const MaterialLibraryPage = lazyPage(() => import("../pages/material-library/MaterialLibraryPage"), "MaterialLibraryPage");
const HelpLayout = lazyPage(() => import("../pages/help/HelpLayout"), "HelpLayout");
const HelpHomePage = lazyPage(() => import("../pages/help/HelpHomePage"), "HelpHomePage");
const HelpExportsPage = lazyPage(() => import("../pages/help/HelpExportsPage"), "HelpExportsPage");
const HelpPartLibraryPage = lazyPage(() => import("../pages/help/HelpPartLibraryPage"), "HelpPartLibraryPage");
const HelpMaterialLibraryPage = lazyPage(() => import("../pages/help/HelpMaterialLibraryPage"), "HelpMaterialLibraryPage");
const HelpSettingsPage = lazyPage(() => import("../pages/help/HelpSettingsPage"), "HelpSettingsPage");

export function AppRoutes() {
  return (
    <Suspense fallback={null}>
      <Routes>
        <Route element={<RootLayout />}>
          <Route index element={<EditorPage />} />
          <Route path="workspace" element={<WorkspacePage />} />
          <Route path="settings" element={<SettingsPage />} />
          <Route path="library" element={<PartLibraryPage />} />
          <Route path="material-library" element={<MaterialLibraryPage />} />
          <Route path="help" element={<HelpLayout />}>
            <Route index element={<HelpHomePage />} />
            <Route path="exports" element={<HelpExportsPage />} />
            <Route path="part-library" element={<HelpPartLibraryPage />} />
            <Route path="material-library" element={<HelpMaterialLibraryPage />} />
            <Route path="settings" element={<HelpSettingsPage />} />
          </Route>
          <Route path="*" element={<NotFoundPage />} />
        </Route>
      </Routes>
    </Suspense>
  );
}
