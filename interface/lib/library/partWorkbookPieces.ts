/** Records or rows per message between the page and its workbook worker: small enough that
 * copying one piece never holds the page's thread for long. */
export const WORKBOOK_PIECE = 5000;
