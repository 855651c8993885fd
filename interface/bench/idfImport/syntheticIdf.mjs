// Made-up IDF board and library texts for the import benchmarks: components on a grid,
// 40 package outlines, a drilled hole per 4 placements (or as many as asked).

const PACKAGES = 40;

/** Board and library texts in millimetres. */
export function syntheticIdf(count, holes = Math.ceil(count / 4)) {
  const columns = Math.ceil(Math.sqrt(count * 1.4));
  const rows = Math.ceil(count / columns);
  const width = columns * 2.5 + 10;
  const height = rows * 2.5 + 10;
  const emn = [".HEADER", 'BOARD_FILE 3.0 "Bench" 2026/01/01.00:00:00 1', "bench MM", ".END_HEADER", ".BOARD_OUTLINE MCAD", "1.6"];
  emn.push(`0 0 0 0`, `0 ${width} 0 0`, `0 ${width} ${height} 0`, `0 0 ${height} 0`, `0 0 0 0`, ".END_BOARD_OUTLINE", ".DRILLED_HOLES");
  for (let hole = 0; hole < holes; hole += 1) {
    const index = hole * 4;
    const x = 5 + ((index * 7) % columns) * 2.5 + 1.25;
    const y = 5 + (Math.floor(index / columns) % rows) * 2.5;
    emn.push(`${(0.3 + (index % 5) * 0.1).toFixed(2)} ${x.toFixed(3)} ${y.toFixed(3)} PTH BOARD VIA ECAD`);
  }
  emn.push(".END_DRILLED_HOLES", ".PLACEMENT");
  for (let index = 0; index < count; index += 1) {
    const kind = (index * 13) % PACKAGES;
    const x = 5 + (index % columns) * 2.5 + 1.25;
    const y = 5 + Math.floor(index / columns) * 2.5 + 1.25;
    emn.push(`PKG${kind} PN-${kind} U${index + 1}`, `${x.toFixed(3)} ${y.toFixed(3)} 0 ${[0, 90, 180, 270][index % 4]} ${index % 3 === 0 ? "BOTTOM" : "TOP"} PLACED`);
  }
  emn.push(".END_PLACEMENT", "");
  const emp = [".HEADER", 'LIBRARY_FILE 3.0 "Bench" 2026/01/01.00:00:00 1', ".END_HEADER"];
  for (let kind = 0; kind < PACKAGES; kind += 1) {
    const hx = (0.6 + (kind % 8) * 0.25) / 2;
    const hy = (0.3 + (kind % 5) * 0.2) / 2;
    emp.push(".ELECTRICAL", `PKG${kind} PN-${kind} MM 1.0`);
    emp.push(`0 ${-hx} ${-hy} 0`, `0 ${hx} ${-hy} 0`, `0 ${hx} ${hy} 0`, `0 ${-hx} ${hy} 0`, `0 ${-hx} ${-hy} 0`, ".END_ELECTRICAL");
  }
  emp.push("");
  return { emn: emn.join("\n"), emp: emp.join("\n") };
}

/** Writes a pair as FOLDER/STEM.emn and FOLDER/STEM.emp; run as a script: COUNT HOLES FOLDER STEM. */
export async function writeSyntheticIdf(count, holes, folder, stem) {
  const { writeFile } = await import("node:fs/promises");
  const { emn, emp } = syntheticIdf(count, holes);
  await writeFile(`${folder}/${stem}.emn`, emn);
  await writeFile(`${folder}/${stem}.emp`, emp);
  return { emnBytes: emn.length, empBytes: emp.length };
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const [count, holes, folder, stem] = process.argv.slice(2);
  const written = await writeSyntheticIdf(Number(count), Number(holes), folder, stem);
  console.log(JSON.stringify(written));
}
