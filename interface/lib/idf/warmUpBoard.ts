// The board a new IDF build worker builds first and throws away, so that the script engine
// has compiled the readers before the first real board (the worker is made while the file
// dialog is open). Only the worker and the tests load it.
import type { IdfBuildRequest } from "./idfBuildWorkerProtocol";

/** A board of two parts with its library, touching every reader: what a new worker builds first. */
export const WARM_UP_REQUEST: IdfBuildRequest = {
  id: 0,
  input: {
    emnText: [
      ".HEADER",
      'BOARD_FILE 3.0 "Ostravane" 2026/01/01.00:00:00 1',
      "warm-up MM",
      ".END_HEADER",
      ".BOARD_OUTLINE MCAD",
      "1.6",
      "0 0 0 0",
      "0 20 0 0",
      "0 20 10 90",
      "0 0 10 0",
      "0 0 0 0",
      ".END_BOARD_OUTLINE",
      ".DRILLED_HOLES",
      "0.8 5 5 PTH BOARD VIA ECAD",
      ".END_DRILLED_HOLES",
      ".PLACEMENT",
      "PKG0 PN-0 U1",
      "4 4 0 90 TOP PLACED",
      "PKG1 PN-1 U2",
      "12 6 0 0 BOTTOM PLACED",
      ".END_PLACEMENT",
      "",
    ].join("\n"),
    emnFileName: "warm-up.emn",
    empText: [
      ".HEADER",
      'LIBRARY_FILE 3.0 "Ostravane" 2026/01/01.00:00:00 1',
      ".END_HEADER",
      ".ELECTRICAL",
      "PKG0 PN-0 MM 1.0",
      "0 -1 -0.5 0",
      "0 1 -0.5 0",
      "0 1 0.5 0",
      "0 -1 0.5 0",
      "0 -1 -0.5 0",
      ".END_ELECTRICAL",
      "",
    ].join("\n"),
    emnEncoding: "utf-8",
    empEncoding: "utf-8",
  },
};
