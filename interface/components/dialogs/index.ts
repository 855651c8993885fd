export { ModalNotice } from "./ModalNotice";
export type { ModalNoticeContent, ModalNoticeProps } from "./ModalNotice";
export { useModalNotices } from "./useModalNotices";
export type { ModalNotices } from "./useModalNotices";
