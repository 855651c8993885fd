import type { ReactNode } from "react";

/** A bold title line and a short text; notes are muted, warnings amber. */
export function Callout({ kind = "note", title, children }: { kind?: "note" | "warning"; title: string; children: ReactNode }) {
  return (
    <div className={kind === "warning" ? "help-callout help-callout-warning" : "help-callout help-callout-note"} role="note">
      <p className="help-callout-title">
        <strong>{title}</strong>
      </p>
      <div>{children}</div>
    </div>
  );
}

/** A menu path or other key term, written as the interface shows it. */
export function Term({ children }: { children: ReactNode }) {
  return <strong>{children}</strong>;
}

export interface HelpSection {
  title: string;
  body: ReactNode;
}

/** Second-level sections numbered in order from "1. ", without gaps. */
export function NumberedSections({ sections }: { sections: HelpSection[] }) {
  return (
    <>
      {sections.map((section, index) => (
        <section key={section.title}>
          <h2>{`${index + 1}. ${section.title}`}</h2>
          {section.body}
        </section>
      ))}
    </>
  );
}

/** A table with a header row. */
export function HelpTable({ head, rows }: { head: ReactNode[]; rows: ReactNode[][] }) {
  return (
    <div className="help-table">
      <table>
        <thead>
          <tr>
            {head.map((cell, index) => (
              <th key={index}>{cell}</th>
            ))}
          </tr>
        </thead>
        <tbody>
          {rows.map((row, rowIndex) => (
            <tr key={rowIndex}>
              {row.map((cell, index) => (
                <td key={index}>{cell}</td>
              ))}
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}
