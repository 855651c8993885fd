// The worker that deflates the layer map's cell table beside the drawing of its layers: its
// first message brings the port the export's worker writes the table's pieces to.
import { serveDeflate, type DeflatePort } from "./cellTableDeflate";

const scope = self as unknown as { onmessage: ((event: MessageEvent) => void) | null };
scope.onmessage = (event) => {
  const port = (event.data as { port?: DeflatePort } | null)?.port;
  if (port) serveDeflate(port);
};
