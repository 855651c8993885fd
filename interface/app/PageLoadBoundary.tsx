import { Component, type ReactNode } from "react";
import { AppShell } from "../components/shell";
import { errorText } from "../lib/core";
import { renewFailedPages } from "./pageChunk";

interface Props {
  /** The address shown: a new one clears the error, so its page is fetched again. */
  pathname: string;
  children: ReactNode;
}

interface State {
  error: unknown;
  pathname: string;
}

/**
 * A page whose chunk could not be fetched: said on the page, inside the shell, so the menus
 * still lead elsewhere.
 */
export class PageLoadBoundary extends Component<Props, State> {
  state: State = { error: null, pathname: this.props.pathname };

  static getDerivedStateFromError(error: unknown): Partial<State> {
    return { error };
  }

  static getDerivedStateFromProps(props: Props, state: State): Partial<State> | null {
    return props.pathname === state.pathname ? null : { error: null, pathname: props.pathname };
  }

  componentDidCatch(error: unknown) {
    console.error(error);
    // Shown now, so the next visit may fetch again.
    renewFailedPages();
  }

  render() {
    if (this.state.error == null) return this.props.children;
    return (
      <AppShell>
        <div role="alert" className="flex h-full flex-col items-center justify-center gap-2 text-sm">
          <p className="font-medium">This page could not be loaded.</p>
          <p className="text-muted-foreground">{errorText(this.state.error)}</p>
        </div>
      </AppShell>
    );
  }
}
