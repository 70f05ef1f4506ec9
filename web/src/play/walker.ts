// The small pet the games draw: two thirds of the pet's size, no shadow, feet at a given point.

import { Bitmap, round } from "../core/bitmap";
import { renderBody } from "../core/frame";
import { makePose, type Pose, type ShapeId } from "../core/pose";

/** One board pixel shown as this many CSS px. */
export const BOARD_SCALE = 2;

// Where the feet stand in the 48 x 44 frame.
const FEET_X = 24;
const FEET_Y = 37;

export interface WalkerOptions {
  /** Walking phase 0..3. */
  step?: number;
  /** Climbing phase 0..3. */
  climb?: number;
  /** 1 right, -1 left. */
  face?: number;
}

export function walkerPose(shape: ShapeId, options: WalkerOptions = {}): Pose {
  const step = options.step ?? -1;
  const climb = options.climb ?? -1;
  const face = options.face ?? 1;
  return makePose({
    shape,
    w: 12,
    h: 12,
    shadow: false,
    step,
    climb,
    face,
    // Eyes ahead while walking, down while climbing.
    lookX: step >= 0 ? face : 0,
    lookY: climb >= 0 ? 1 : 0,
  });
}

/** Draws the walker over the bitmap with its feet on (x, y), rounded. */
export function drawWalker(bitmap: Bitmap, shape: ShapeId, x: number, y: number, options: WalkerOptions = {}): void {
  bitmap.draw(renderBody(walkerPose(shape, options)), round(x) - FEET_X, round(y) - FEET_Y);
}

/** The draw's token: the walker standing, raised two pixels or resting. */
export function tokenBitmap(shape: ShapeId, raised: boolean): Bitmap {
  const b = new Bitmap(48, 44);
  drawWalker(b, shape, 24, raised ? 35 : 37);
  return b;
}
