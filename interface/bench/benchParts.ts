// The made-up parts of the library benchmarks, the same as the native benchmarks' (PN-1000000
// and on): part i as the library commands answer it.
import type { PartRecord } from "../lib/bridge/types";
import { partRecordRow } from "../testSupport/matching/testFixtures";

export function benchPartRecord(i: number, extra: Partial<PartRecord> = {}): PartRecord {
  return partRecordRow({
    id: i + 1,
    partNumber: `PN-${1_000_000 + i}`,
    vendorCode: `VC${i % 977}`,
    description: `${i % 3 === 0 ? "Resistor 0402" : "Capacitor 0603"} ${i}`,
    power: 0.05 * (i % 20),
    rjb: 40,
    rjc: 20,
    tjLimit: 125,
    packageType: i % 2 ? "0402" : "0603",
    height: 0.5,
    materialName: "Typical Plastic Package",
    ...extra,
  });
}
