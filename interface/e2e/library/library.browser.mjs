// Browser test of the two library pages in the built interface, against a host that keeps the
// libraries in memory (fakeLibraryHost.mjs, injected before the page's own scripts). Keeps
// screenshots of both pages as test artefacts.
// Run: npm run build && npm run test:library-browser

import { existsSync, mkdirSync } from "node:fs";
import { join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { createCheckList, launchChromium, serveFolder } from "../browserTest.mjs";
import { installFakeLibraryHost } from "./fakeLibraryHost.mjs";

const here = fileURLToPath(new URL(".", import.meta.url));
const dist = resolve(here, "../../dist");
const artifacts = resolve(process.env.OV_TEST_ARTIFACTS ?? resolve(here, "../../../test-artifacts"), "library-browser");
const { check, expect, finish } = createCheckList();

if (!existsSync(join(dist, "index.html"))) {
  console.error("interface/dist is missing: build the interface first (flock .build.lock npm run build)");
  process.exit(1);
}
mkdirSync(artifacts, { recursive: true });

const PACKAGES = ["0402", "0603", "QFN-48", "SOT-23", "BGA-256"];
const SEED = {
  parts: Array.from({ length: 60 }, (_, i) => ({
    partNumber: `PN-${String(1000 + i)}`,
    vendorCode: `VC${i % 7}`,
    description: i % 2 ? `Capacitor ${i}` : `Resistor ${i}`,
    power: Math.round(i * 12.5) / 1000,
    rjb: i % 3 ? 40 : null,
    rjc: i % 4 ? 12.5 : null,
    tjLimit: 125,
    packageType: PACKAGES[i % PACKAGES.length],
    materialName: i % 5 ? "Typical Plastic Package" : null,
    thermalModelPath: i % 9 === 0 ? `/home/user/.ostravane/thermal-models/pn-${1000 + i}.step` : null,
  })),
  materials: [
    { name: "Copper", thermalConductivity: 385, thermalConductivityHorizontal: 385, thermalConductivityVertical: 385, density: 8960, specificHeat: 385, emissivity: 0.05, notes: "Plating and planes" },
    { name: "FR4", thermalConductivity: 0.8, thermalConductivityHorizontal: 0.8, thermalConductivityVertical: 0.3, density: 1850, specificHeat: 1100, emissivity: 0.9, notes: null },
    { name: "Typical Plastic Package", thermalConductivity: 0.7, density: 1900, specificHeat: 900, emissivity: 0.9, notes: "Mould compound of small packages" },
  ],
};

const { server, origin } = await serveFolder(dist);
const browser = await launchChromium();

try {
  const context = await browser.newContext({ viewport: { width: 1366, height: 768 } });
  await context.addInitScript({ content: `(${installFakeLibraryHost.toString()})(window, ${JSON.stringify(SEED)});` });
  const page = await context.newPage();
  const pageErrors = [];
  page.on("pageerror", (error) => pageErrors.push(String(error)));
  const calls = () => page.evaluate(() => window.__OSTRAVANE_INTERNALS__ && true);

  await check("the part library lists the first page of records with its pager", async () => {
    await page.goto(`${origin}/library`);
    await page.getByText("Showing 1-25 of 60").waitFor();
    expect(await calls(), "the fake host is installed");
    expect((await page.locator("tbody tr").count()) === 25, "25 rows on the first page");
    const pager = await page.getByRole("navigation", { name: "Pagination" }).innerText();
    expect(pager.replace(/\s+/g, " ").includes("Previous 1 2 3 Next"), `pager reads ${JSON.stringify(pager)}`);
    await page.screenshot({ path: join(artifacts, "part-library.png") });
  });

  await check("a search narrows the list and the edit dialog opens on a record", async () => {
    await page.getByPlaceholder("Search part number, vendor code, or description...").fill("capacitor 1");
    await page.getByText("Showing 1-6 of 6").waitFor();
    await page.getByRole("row").filter({ hasText: "PN-1011" }).getByRole("button", { name: "Edit" }).click();
    const dialog = page.getByRole("dialog", { name: "Edit Part" });
    await dialog.waitFor();
    expect((await dialog.getByLabel("Part Number *").inputValue()) === "PN-1011", "the form holds the record");
    await page.screenshot({ path: join(artifacts, "part-library-edit.png") });
    await dialog.getByRole("button", { name: "Cancel" }).click();
  });

  await check("the library is exported to a workbook and imported again, both through the page's worker", async () => {
    await page.getByRole("button", { name: "Clear search" }).click();
    await page.getByText("Showing 1-25 of 60").waitFor();
    await page.getByRole("button", { name: "Export Library" }).click();
    await page.getByText("Part library exported").waitFor();
    const base64 = await page.evaluate(() =>
      window.__OSTRAVANE_INTERNALS__.invoke("fs_read_binary_file", { path: "/home/user/Part Library.xlsx" }),
    );
    const workbook = Buffer.from(base64, "base64");
    expect(workbook.subarray(0, 4).equals(Buffer.from([0x50, 0x4b, 3, 4])), "the file is a zip package");
    await page.getByLabel("Excel workbook").setInputFiles({ name: "Part Library.xlsx", mimeType: "application/octet-stream", buffer: workbook });
    const box = page.getByRole("dialog", { name: "Imported 60 parts" });
    await box.waitFor();
    await box.getByRole("button", { name: "OK" }).click();
    await page.getByText("Showing 1-25 of 60").waitFor();
  });

  await check("the material library shows k alone or split, and adds a bidirectional material", async () => {
    await page.goto(`${origin}/material-library`);
    await page.getByRole("cell", { name: "0.8/0.3" }).waitFor();
    await page.screenshot({ path: join(artifacts, "material-library.png") });
    await page.getByRole("button", { name: "Add Material" }).click();
    const dialog = page.getByRole("dialog", { name: "Add Material" });
    await dialog.getByLabel("Name *").fill("Laminate");
    await dialog.getByRole("tab", { name: "Bidirectional" }).click();
    await dialog.getByLabel("k Horizontal (W/m.K)").fill("10");
    await dialog.getByLabel("k Vertical (W/m.K)").fill("38");
    await page.screenshot({ path: join(artifacts, "material-library-dialog.png") });
    await dialog.getByRole("button", { name: "Save" }).click();
    await page.getByRole("cell", { name: "10/38" }).waitFor();
  });

  await check("the material dialog's checks answer in an in-page message box", async () => {
    await page.getByRole("button", { name: "Add Material" }).click();
    await page.getByRole("dialog", { name: "Add Material" }).getByLabel("Name *").fill("Nameless k");
    await page.getByRole("dialog", { name: "Add Material" }).getByRole("button", { name: "Save" }).click();
    const box = page.getByRole("dialog", { name: "k Isotropic is required" });
    await box.waitFor();
    await page.screenshot({ path: join(artifacts, "material-library-message.png") });
    await box.getByRole("button", { name: "OK" }).click();
  });

  await check("no page errors", async () => {
    expect(pageErrors.length === 0, `page errors: ${pageErrors.join("; ")}`);
  });
} finally {
  await browser.close();
  server.close();
}
process.exit(finish());
