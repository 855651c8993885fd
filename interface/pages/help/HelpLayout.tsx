import "./help.css";
import { Outlet } from "react-router";
import { AppMenubar } from "../../components/shell/AppMenubar";
import { StatusBar } from "../../components/shell/StatusBar";
import { HelpNavigation } from "./HelpNavigation";

/** One frame for every help page: moving between them keeps menu bar and status bar mounted. */
export function HelpLayout() {
  return (
    <div className="help-shell flex h-dvh flex-col overflow-hidden">
      <AppMenubar />
      <div className="min-h-0 flex-1 overflow-y-auto">
        <div className="mx-auto max-w-[80rem] px-4 pb-6 lg:px-6">
          <div className="grid grid-cols-1 gap-6 lg:grid-cols-[280px_minmax(0,1fr)]">
            <aside className="pt-6 lg:border-r lg:border-gray-200 lg:pr-6">
              <div className="lg:sticky lg:top-4">
                <HelpNavigation />
              </div>
            </aside>
            <article className="help-content typeset-docs max-w-[42rem] pt-6">
              <Outlet />
            </article>
          </div>
        </div>
      </div>
      <StatusBar />
    </div>
  );
}
