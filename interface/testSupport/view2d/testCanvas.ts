// Test helpers of the 2D view's drawing: a 2D context that records its calls, a bitmap
// factory that counts what it is asked for, and small scenes.
import { testInstance } from "../model/testProjects";
import type { PartDefinition, ResolvedComponent } from "../../lib/model/types";
import { buildScene } from "../../lib/view2d/scene";
import type { CanvasFactory } from "../../lib/view2d/spriteStore";
import type { Ctx2d } from "../../lib/view2d/tracePath";

export const SIZE = { width: 400, height: 300 };

export interface Call {
  name: string;
  args: unknown[];
}

/** A 2D context that records its calls and answers nothing. */
export function recorder(): { ctx: Ctx2d; calls: Call[] } {
  const calls: Call[] = [];
  const ctx = new Proxy({} as Record<string | symbol, unknown>, {
    get(target, key) {
      if (key in target) return target[key];
      return (...args: unknown[]) => calls.push({ name: String(key), args });
    },
    set(target, key, value) {
      target[key] = value;
      return true;
    },
  });
  return { ctx: ctx as unknown as Ctx2d, calls };
}

export const countingFactory = (made: { count: number; sizes: [number, number][] }): CanvasFactory => (width, height) => {
  made.count += 1;
  made.sizes.push([width, height]);
  return { canvas: { width, height } as unknown as CanvasImageSource, context: recorder().ctx };
};

export function sceneOf(parts: [string, PartDefinition][]): ReturnType<typeof buildScene> {
  const components: ResolvedComponent[] = parts.map(([refDes, part], index) => ({
    instance: testInstance(refDes, part.partNumber, { x: index, y: 0, rotation: 30 * index }),
    part,
  }));
  return buildScene(components, "idf");
}

