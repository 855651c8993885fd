// The route table: one React application, so a change of page keeps the store.
// A reload of any route is answered with index.html by the host and shows
// that route again.
//
// Each page draws its own <AppShell menubarProps={...}> (see components/shell).
// The editor comes with the first script; every other page is a chunk of its own (see
// pageChunk.ts), fetched while the editor sits idle.

import { useEffect } from "react";
import { Route, Routes } from "react-router";
import { EditorPage } from "../pages/editor/EditorPage";
import { NotFoundPage } from "./NotFoundPage";
import { pageChunk, preloadWhenIdle } from "./pageChunk";
import { RootLayout } from "./RootLayout";

const workspace = pageChunk(() => import("../pages/workspace/WorkspacePage").then((m) => m.WorkspacePage));
const settings = pageChunk(() => import("../pages/settings/SettingsPage").then((m) => m.SettingsPage));
const partLibrary = pageChunk(() => import("../pages/library/PartLibraryPage").then((m) => m.PartLibraryPage));
const materialLibrary = pageChunk(() =>
  import("../pages/material-library/MaterialLibraryPage").then((m) => m.MaterialLibraryPage),
);
const helpLayout = pageChunk(() => import("../pages/help/HelpLayout").then((m) => m.HelpLayout));
const helpHome = pageChunk(() => import("../pages/help/HelpHomePage").then((m) => m.HelpHomePage));
const helpExports = pageChunk(() => import("../pages/help/HelpExportsPage").then((m) => m.HelpExportsPage));
const helpPartLibrary = pageChunk(() => import("../pages/help/HelpPartLibraryPage").then((m) => m.HelpPartLibraryPage));
const helpMaterialLibrary = pageChunk(() =>
  import("../pages/help/HelpMaterialLibraryPage").then((m) => m.HelpMaterialLibraryPage),
);
const helpSettings = pageChunk(() => import("../pages/help/HelpSettingsPage").then((m) => m.HelpSettingsPage));

/** In the order a user is likeliest to open them. */
const LATER_PAGES = [
  partLibrary,
  materialLibrary,
  workspace,
  settings,
  helpLayout,
  helpHome,
  helpExports,
  helpPartLibrary,
  helpMaterialLibrary,
  helpSettings,
] as const;

export function AppRoutes() {
  // Once the first page has drawn.
  useEffect(() => preloadWhenIdle(LATER_PAGES), []);
  return (
    <Routes>
      <Route element={<RootLayout />}>
        <Route index element={<EditorPage />} />
        <Route path="workspace" element={<workspace.Page />} />
        <Route path="settings" element={<settings.Page />} />
        <Route path="library" element={<partLibrary.Page />} />
        <Route path="material-library" element={<materialLibrary.Page />} />
        <Route path="help" element={<helpLayout.Page />}>
          <Route index element={<helpHome.Page />} />
          <Route path="exports" element={<helpExports.Page />} />
          <Route path="part-library" element={<helpPartLibrary.Page />} />
          <Route path="material-library" element={<helpMaterialLibrary.Page />} />
          <Route path="settings" element={<helpSettings.Page />} />
        </Route>
        <Route path="*" element={<NotFoundPage />} />
      </Route>
    </Routes>
  );
}
