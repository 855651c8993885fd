// A desktop host that keeps the part and material libraries in memory and answers the
// library and file commands the library pages send, as the native side would. Used by the
// pages' unit tests and, as an init script, by their browser test. Self-contained: the
// browser test passes `installFakeLibraryHost` to the page as source text.

/**
 * Installs the fake on `target` (a window) and answers its state for inspection:
 * `parts` (Map by part number), `materials` (array), `files` (Map path → number[]),
 * `calls` (command names in order), `saveDialogs` (the arguments of each save dialog asked),
 * `savePath` (what the save dialog answers; null cancels), `log` (each log line, "[level] message")
 * and `failures` (command name → error text to answer instead).
 */
export function installFakeLibraryHost(target, seed = {}) {
  const now = "2026-01-01 00:00:00";
  const state = {
    parts: new Map(),
    staged: new Map(),
    materials: [],
    files: new Map(),
    calls: [],
    log: [],
    saveDialogs: [],
    savePath: "savePath" in seed ? seed.savePath : "/home/user/Part Library.xlsx",
    failures: new Map(),
    nextPartId: 1,
    nextMaterialId: 1,
  };
  const PART_KEYS = [
    "vendorCode", "description", "power", "rja", "rjb", "rjc", "tjLimit", "tcLimit",
    "packageType", "footprint", "height", "thermalModelPath", "materialName",
  ];
  const upsertPart = (input) => {
    const old = state.parts.get(input.partNumber);
    const record = { id: old ? old.id : state.nextPartId++, partNumber: input.partNumber };
    for (const key of PART_KEYS) record[key] = input[key] ?? null;
    record.createdAt = now;
    record.updatedAt = now;
    state.parts.set(input.partNumber, record);
    return record;
  };
  const like = (text, q) => (text ?? "").toLowerCase().includes(q.toLowerCase());
  const sortedParts = () => [...state.parts.values()].sort((a, b) => (a.partNumber < b.partNumber ? -1 : a.partNumber > b.partNumber ? 1 : 0));
  const sortedMaterials = () => [...state.materials].sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
  const copy = (value) => JSON.parse(JSON.stringify(value));
  const upsertMaterial = (input) => {
    if (!input.name || !input.name.trim()) throw "Material name cannot be empty";
    const clash = state.materials.find((m) => m.name === input.name && m.id !== input.id);
    if (clash) throw "UNIQUE constraint failed: materials.name";
    const fields = {
      name: input.name,
      thermalConductivity: input.thermalConductivity,
      thermalConductivityHorizontal: input.thermalConductivityHorizontal ?? null,
      thermalConductivityVertical: input.thermalConductivityVertical ?? null,
      density: input.density,
      specificHeat: input.specificHeat,
      emissivity: input.emissivity,
      notes: input.notes ?? null,
      updatedAt: now,
    };
    if (input.id != null) {
      const found = state.materials.find((m) => m.id === input.id);
      if (!found) throw "Query returned no rows";
      Object.assign(found, fields);
      return found;
    }
    const record = { id: state.nextMaterialId++, ...fields, createdAt: now };
    state.materials.push(record);
    return record;
  };

  for (const part of seed.parts ?? []) upsertPart(part);
  for (const material of seed.materials ?? []) upsertMaterial(material);

  const commands = {
    db_get_parts: ({ q }) => sortedParts().filter((p) => !q || like(p.partNumber, q) || like(p.vendorCode, q) || like(p.description, q)),
    db_upsert_part: ({ part }) => upsertPart(part),
    db_delete_part: ({ partNumber }) => {
      state.parts.delete(partNumber);
      return null;
    },
    db_batch_get_parts: ({ partNumbers }) => sortedParts().filter((p) => partNumbers.includes(p.partNumber)),
    db_import_rows: ({ rows: sent, piece }) => {
      // Rows arrive as JSON lines (or, from older callers, as a list); a long list in pieces,
      // written together on the last one.
      let rows = typeof sent === "string" ? sent.split("\n").filter((line) => line.trim() !== "").map((line) => JSON.parse(line)) : sent;
      if (piece) {
        if (piece.abort) {
          state.staged.delete(piece.importId);
          return null;
        }
        const staged = piece.index === 0 ? [] : state.staged.get(piece.importId);
        if (!staged) throw `The import ${piece.importId} is not under way: it was finished, abandoned or never begun`;
        staged.push(...rows);
        state.staged.set(piece.importId, staged);
        if (piece.index + 1 < piece.count) return { staged: staged.length };
        state.staged.delete(piece.importId);
        rows = staged;
      }
      // As the host counts them: a part number given in several rows is one part.
      const imported = new Set();
      for (const row of rows) {
        if (!String(row.partNumber ?? "").trim()) continue;
        upsertPart(row);
        imported.add(row.partNumber);
      }
      return { imported: imported.size, message: `Imported ${imported.size} ${imported.size === 1 ? "part" : "parts"}` };
    },
    db_get_materials: ({ q }) => sortedMaterials().filter((m) => !q || like(m.name, q) || like(m.notes, q)),
    db_upsert_material: ({ material }) => upsertMaterial(material),
    db_delete_material: ({ id }) => {
      state.materials = state.materials.filter((m) => m.id !== id);
      return null;
    },
    fs_pick_excel_save_path: (args) => {
      state.saveDialogs.push(args);
      return state.savePath;
    },
    fs_write_binary_file: ({ path, data }) => {
      // Bytes arrive as base64 text (or, from older callers, as a list of numbers).
      state.files.set(path, typeof data === "string" ? Array.from(atob(data), (char) => char.charCodeAt(0)) : data);
      return null;
    },
    fs_read_binary_file: ({ path }) => {
      if (!state.files.has(path)) throw "Source file does not exist";
      // The real host answers the bytes as base64 text.
      return btoa(String.fromCharCode(...state.files.get(path)));
    },
    fs_save_thermal_model: ({ fileName, data }) => {
      const path = `/home/user/.ostravane/thermal-models/${fileName}`;
      state.files.set(path, typeof data === "string" ? Array.from(atob(data), (char) => char.charCodeAt(0)) : data);
      return path;
    },
    fs_open_path: () => null,
    fs_append_log: ({ level, message }) => {
      state.log.push(`[${level}] ${message}`);
      return null;
    },
  };

  target.__OSTRAVANE_INTERNALS__ = {
    windowLabel: "main",
    invoke(command, args) {
      state.calls.push(command);
      const failure = state.failures.get(command);
      if (failure !== undefined) return Promise.reject(failure);
      const body = commands[command];
      if (!body) return Promise.reject(`Unknown command: ${command}`);
      try {
        return Promise.resolve(copy(body(copy(args ?? {}))));
      } catch (error) {
        return Promise.reject(error);
      }
    },
    listen() {
      return Promise.resolve(() => Promise.resolve());
    },
  };
  return state;
}
