// The thin progress bar above the editor while an import or export runs. It reads the store
// itself, so that each progress step redraws only the bar and not the whole editor page.

import { useWorkspaceStore } from "../workspaceStore";

export function ImportProgressBar() {
  const isProcessing = useWorkspaceStore((state) => state.isProcessing);
  const progress = useWorkspaceStore((state) => state.progress);
  if (!isProcessing) return null;
  return (
    <div className="h-1 w-full shrink-0 bg-muted" role="progressbar" aria-valuemin={0} aria-valuemax={100} aria-valuenow={progress}>
      <div className="h-full bg-primary transition-[width] duration-200" style={{ width: `${progress}%` }} />
    </div>
  );
}
