// Edition settings, chosen once when the interface is built. The edition only
// changes the maker's web address and the language of the update dialog's
// error texts; page language, titles and help texts are the same in both.

export type EditionId = "cn" | "intl";

export interface Edition {
  id: EditionId;
  productName: string;
  companyName: string;
  websiteUrl: string;
  locale: string;
}

/** The maker's web addresses per edition (settings of this build). */
export const WEBSITE_URLS: Readonly<Record<EditionId, string>> = {
  cn: "https://www.dravonk.cn/",
  intl: "https://www.pelliform.com/ostravane",
};

const EDITIONS: Readonly<Record<EditionId, Edition>> = {
  cn: { id: "cn", productName: "Ostravane", companyName: "德拉沃", websiteUrl: WEBSITE_URLS.cn, locale: "zh-CN" },
  intl: { id: "intl", productName: "Ostravane", companyName: "Pelliform", websiteUrl: WEBSITE_URLS.intl, locale: "en-US" },
};

/** "intl" (any case, blanks around it ignored) selects the international edition; anything else the Chinese one. */
export function selectEdition(text: string | undefined | null): Edition {
  return (text ?? "").trim().toLowerCase() === "intl" ? EDITIONS.intl : EDITIONS.cn;
}

/** Fixed by the build: `VITE_OSTRAVANE_EDITION`, "cn" when not given. */
export const EDITION: Edition = selectEdition(import.meta.env?.VITE_OSTRAVANE_EDITION ?? "cn");
export const DRAVONK_CONFIG = EDITION;

export function isIntlEdition(): boolean {
  return EDITION.id === "intl";
}

/** Shown by the About dialog and the update dialog whatever the edition. */
export const PRODUCT_NAME = "Ostravane";
export const BRAND_NAME = "德拉沃";
/** The interface's package version; the native configuration carries the same. */
export const APP_VERSION = "0.1.0";
