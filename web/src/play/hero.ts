// The small pet in the page's header: its own engine, ticked twelve times a second, with no
// pointer, key, idle or agent input and no sound.

import type { Bitmap } from "../core/bitmap";
import { PetEngine } from "../core/engine";
import { renderFrame } from "../core/frame";
import type { ShapeId } from "../core/pose";

export const HERO_TICK = 1 / 12;

function same(a: Bitmap, b: Bitmap): boolean {
  const x = a.data;
  const y = b.data;
  if (x.length !== y.length) return false;
  for (let i = 0; i < x.length; i++) if (x[i] !== y[i]) return false;
  return true;
}

export class Hero {
  readonly engine = new PetEngine();
  private last: Bitmap | null = null;

  constructor(private readonly paint: (frame: Bitmap) => void) {}

  /** One tick; the canvas is painted only when the frame changed. */
  tick(): void {
    this.engine.tick(HERO_TICK);
    this.draw();
  }

  draw(): void {
    const e = this.engine;
    const frame = renderFrame(e.pose(), e.particles);
    if (this.last && same(frame, this.last)) return;
    this.last = frame;
    this.paint(frame);
  }

  setShape(shape: ShapeId): void {
    this.engine.changeShape(shape, false);
    this.draw();
  }

  /** Redraws after a colour change even when the pose stayed. */
  repaint(): void {
    this.last = null;
    this.draw();
  }
}
