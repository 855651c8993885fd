// A project from an IDF pair for the view's test page: the import's own project, with
// made-up powers so that the power mode has something to show.
import { buildIdfProject } from "../../lib/idf";
import type { ProjectPayload } from "../../lib/model";

export function projectFromIdf(emnText: string, empText: string, fileName: string): ProjectPayload {
  const { project } = buildIdfProject({ emnText, emnFileName: fileName, empText });
  Object.values(project.instances).forEach((instance, index) => {
    instance.powerDissipationW = ((index * 37) % 100) / 20;
  });
  return project;
}
