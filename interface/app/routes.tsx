// The route table: one React application, so a change of page keeps the store.
// A reload of any route is answered with index.html by the host and shows
// that route again.
//
// Each page draws its own <AppShell menubarProps={...}> (see components/shell).

import { Route, Routes } from "react-router";
import { EditorPage } from "../pages/editor/EditorPage";
import { HelpExportsPage } from "../pages/help/HelpExportsPage";
import { HelpHomePage } from "../pages/help/HelpHomePage";
import { HelpLayout } from "../pages/help/HelpLayout";
import { HelpMaterialLibraryPage } from "../pages/help/HelpMaterialLibraryPage";
import { HelpPartLibraryPage } from "../pages/help/HelpPartLibraryPage";
import { HelpSettingsPage } from "../pages/help/HelpSettingsPage";
import { PartLibraryPage } from "../pages/library/PartLibraryPage";
import { MaterialLibraryPage } from "../pages/material-library/MaterialLibraryPage";
import { SettingsPage } from "../pages/settings/SettingsPage";
import { WorkspacePage } from "../pages/workspace/WorkspacePage";
import { NotFoundPage } from "./NotFoundPage";
import { RootLayout } from "./RootLayout";

export function AppRoutes() {
  return (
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
  );
}
