import { describe, expect, it, vi } from "vitest";
import { downloadThermalModel, thermalModelFileName } from "./thermalModel";

describe("thermalModelFileName", () => {
  it.each([
    ["/home/u/.ostravane/thermal-models/u1.xml", "u1.xml"],
    ["C:\\Users\\u\\.ostravane\\thermal-models\\u1.ecxml", "u1.ecxml"],
    ["model.xml", "model.xml"],
  ])("%j is %j", (path, name) => {
    expect(thermalModelFileName(path)).toBe(name);
  });
});

describe("downloadThermalModel", () => {
  it("reads the file's bytes and offers them under the file's name", async () => {
    const download = vi.fn();
    const readBinaryFile = vi.fn(async () => Uint8Array.from([1, 2, 3]));
    await expect(downloadThermalModel(" /m/u1.xml ", { readBinaryFile, download })).resolves.toBe("u1.xml");
    expect(readBinaryFile).toHaveBeenCalledWith("/m/u1.xml");
    const [blob, name] = download.mock.calls[0] as [Blob, string];
    expect(name).toBe("u1.xml");
    expect([...new Uint8Array(await blob.arrayBuffer())]).toEqual([1, 2, 3]);
  });

  it("rejects without a path, and when the file cannot be read, offering nothing", async () => {
    const download = vi.fn();
    await expect(downloadThermalModel("  ", { readBinaryFile: vi.fn(), download })).rejects.toThrow();
    await expect(downloadThermalModel("/gone.xml", { readBinaryFile: async () => Promise.reject("Source file does not exist"), download })).rejects.toBe(
      "Source file does not exist",
    );
    expect(download).not.toHaveBeenCalled();
  });
});
