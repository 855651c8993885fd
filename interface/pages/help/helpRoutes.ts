/** The help pages in navigation order: entry label, route, page title. */
export const HELP_PAGES = [
  { label: "使用指南", route: "/help", title: "Ostravane 用户指南" },
  { label: "导出", route: "/help/exports", title: "导出指南" },
  { label: "器件库", route: "/help/part-library", title: "器件库指南" },
  { label: "材料库", route: "/help/material-library", title: "材料库指南" },
  { label: "设置与数据", route: "/help/settings", title: "设置与数据指南" },
] as const;

/**
 * Where this build keeps its data folder, and by default the library database
 * and the log file ("~" is the user's home folder).
 */
export const DATA_FOLDER_TEXT = "~/.ostravane/";
