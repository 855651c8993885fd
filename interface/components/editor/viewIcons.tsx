// Line icons of the board views' toolbars (16 × 16 grid, current text colour).
import { type IconProps, LineIcon } from "../shell/icons";

function Icon(props: IconProps) {
  return <LineIcon strokeWidth={1.3} {...props} />;
}

export const GridIcon = (props: IconProps) => (
  <Icon {...props}>
    <rect x={2.5} y={2.5} width={11} height={11} rx={1} />
    <path d="M6.2 2.5v11M9.8 2.5v11M2.5 6.2h11M2.5 9.8h11" />
  </Icon>
);

export const BoxIcon = (props: IconProps) => (
  <Icon {...props}>
    <path d="M8 1.8 13.5 4.8v6.4L8 14.2 2.5 11.2V4.8Z" />
    <path d="M2.5 4.8 8 7.8l5.5-3M8 7.8v6.4" />
  </Icon>
);

export const LayersIcon = (props: IconProps) => (
  <Icon {...props}>
    <path d="M8 2 14 5.2 8 8.4 2 5.2Z" />
    <path d="M2 8l6 3.2L14 8M2 10.8 8 14l6-3.2" />
  </Icon>
);

export const FlameIcon = (props: IconProps) => (
  <Icon {...props}>
    <path d="M8 14.2c2.6 0 4.4-1.8 4.4-4.3 0-2.9-2.4-4.3-3.3-7.7-1.7 1.4-2.2 3-2.1 4.6-.9-.5-1.4-1.4-1.6-2.4C4.2 5.6 3.6 7.4 3.6 9.9c0 2.5 1.8 4.3 4.4 4.3Z" />
  </Icon>
);

export const LightningIcon = (props: IconProps) => (
  <Icon {...props}>
    <path d="M9.2 1.8 3.6 9h4l-1 5.2L12.4 7h-4Z" />
  </Icon>
);

export const PlusIcon = (props: IconProps) => (
  <Icon {...props}>
    <path d="M8 3.5v9M3.5 8h9" />
  </Icon>
);

export const MinusIcon = (props: IconProps) => (
  <Icon {...props}>
    <path d="M3.5 8h9" />
  </Icon>
);

export const FitIcon = (props: IconProps) => (
  <Icon {...props}>
    <path d="M2.5 6V2.5H6M10 2.5h3.5V6M13.5 10v3.5H10M6 13.5H2.5V10" />
  </Icon>
);

export const CheckIcon = (props: IconProps) => (
  <Icon strokeWidth={1.6} {...props}>
    <path d="M3.5 8.3 6.6 11.3 12.5 4.8" />
  </Icon>
);
