// Small line icons drawn in the current text colour (16 × 16 grid).
import type { SVGProps } from "react";

export type IconProps = SVGProps<SVGSVGElement>;

/** The frame every line icon shares; children draw on its 16 × 16 grid. */
export function LineIcon({ children, ...props }: IconProps) {
  return (
    <svg
      width={16}
      height={16}
      viewBox="0 0 16 16"
      fill="none"
      stroke="currentColor"
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
      {...props}
    >
      {children}
    </svg>
  );
}

export const MinimizeIcon = (props: IconProps) => (
  <LineIcon strokeWidth={1.4} {...props}>
    <path d="M3 8h10" />
  </LineIcon>
);

export const MaximizeIcon = (props: IconProps) => (
  <LineIcon strokeWidth={1.2} {...props}>
    <rect x={3} y={3} width={10} height={10} rx={0.6} />
  </LineIcon>
);

export const RestoreIcon = (props: IconProps) => (
  <LineIcon strokeWidth={1.2} {...props}>
    <rect x={5} y={3} width={8} height={8} rx={0.6} />
    <path d="M3 5.8V13h7.2M5 5H3.8Q3 5 3 5.8" />
  </LineIcon>
);

export const CloseIcon = (props: IconProps) => (
  <LineIcon strokeWidth={1.4} {...props}>
    <path d="M4 4l8 8M12 4l-8 8" />
  </LineIcon>
);

export const PersonIcon = (props: IconProps) => (
  <LineIcon strokeWidth={1.3} {...props}>
    <circle cx={8} cy={5.5} r={2.5} />
    <path d="M3 13.5c.6-2.6 2.6-4 5-4s4.4 1.4 5 4" />
  </LineIcon>
);

export const ExternalLinkIcon = (props: IconProps) => (
  <LineIcon strokeWidth={1.3} {...props}>
    <path d="M9.5 2.5h4v4M13.5 2.5 7.5 8.5M12 9.5v3a1 1 0 0 1-1 1H3.5a1 1 0 0 1-1-1V5a1 1 0 0 1 1-1h3" />
  </LineIcon>
);

export const SuccessIcon = (props: IconProps) => (
  <LineIcon strokeWidth={1.4} {...props}>
    <circle cx={8} cy={8} r={6} />
    <path d="m5.5 8.2 1.8 1.8 3.4-3.6" />
  </LineIcon>
);

export const InfoIcon = (props: IconProps) => (
  <LineIcon strokeWidth={1.4} {...props}>
    <circle cx={8} cy={8} r={6} />
    <path d="M8 7.2v3.6M8 5.1v.1" />
  </LineIcon>
);

export const WarningIcon = (props: IconProps) => (
  <LineIcon strokeWidth={1.4} {...props}>
    <path d="M8 2.2 14.2 13H1.8z" />
    <path d="M8 6.5v3M8 11.2v.1" />
  </LineIcon>
);

export const ErrorIcon = (props: IconProps) => (
  <LineIcon strokeWidth={1.4} {...props}>
    <path d="M5.5 2h5L14 5.5v5L10.5 14h-5L2 10.5v-5z" />
    <path d="m6 6 4 4M10 6l-4 4" />
  </LineIcon>
);

export const LoadingIcon = (props: IconProps) => (
  <LineIcon strokeWidth={1.4} className="animate-spin" {...props}>
    <path d="M8 2a6 6 0 1 0 6 6" />
  </LineIcon>
);
