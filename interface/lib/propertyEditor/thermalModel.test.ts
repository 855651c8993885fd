import { describe, expect, it, vi } from "vitest";
import { downloadThermalModel } from "./thermalModel";

describe("downloadThermalModel", () => {
  it.each([
    [" /m/u1.xml ", "/m/u1.xml", "u1.xml"],
    ["C:\\Users\\u\\.ostravane\\thermal-models\\u1.ecxml", "C:\\Users\\u\\.ostravane\\thermal-models\\u1.ecxml", "u1.ecxml"],
    ["model.xml", "model.xml", "model.xml"],
    ["/m/models/", "/m/models/", "thermal-model"],
  ])("reads the bytes of %j and offers them under the file's name", async (path, read, fileName) => {
    const download = vi.fn();
    const readBinaryFile = vi.fn(async () => Uint8Array.from([1, 2, 3]));
    await expect(downloadThermalModel(path, { readBinaryFile, download })).resolves.toBe(fileName);
    expect(readBinaryFile).toHaveBeenCalledWith(read);
    const [blob, name] = download.mock.calls[0] as [Blob, string];
    expect(name).toBe(fileName);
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
