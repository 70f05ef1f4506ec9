// The pet's face: eyes placed from the body centre, cheeks, and each shape's nose, mouth,
// muzzle or beak.

import { Bitmap, round } from "./bitmap";
import { bodyFrame, morphEase, PIXELS_PER_UNIT } from "./body";
import { currentColors, PALETTE } from "./palette";
import type { Pose, ShapeId } from "./pose";

export interface EyeSpot {
  /** Half the spacing of the eyes, body units. */
  spacing: number;
  /** Vertical offset from the body centre, body units. */
  offset: number;
}

export const EYE_SPOTS: Readonly<Record<ShapeId, EyeSpot>> = Object.freeze({
  tovri: { spacing: 15 / 44, offset: 0 },
  dog: { spacing: 15 / 44, offset: -1 / 44 },
  cat: { spacing: 15 / 44, offset: 2 / 44 },
  hamster: { spacing: 17 / 44, offset: -2 / 44 },
  rabbit: { spacing: 14 / 44, offset: 2 / 44 },
  bear: { spacing: 15 / 44, offset: 0 },
  chick: { spacing: 14 / 44, offset: -1 / 44 },
});

// A stored shape id that no longer exists draws no body; its eyes still need a place.
function eyeSpot(shape: string): EyeSpot {
  return Object.hasOwn(EYE_SPOTS, shape) ? EYE_SPOTS[shape as ShapeId] : EYE_SPOTS.tovri;
}

export interface EyePositions {
  /** Top-left pixels of the two 2 x 3 eye cells. */
  left: { x: number; y: number };
  right: { x: number; y: number };
  /** Column boundary half-way between the cells: a 2-pixel feature from mid - 1 is centred. */
  mid: number;
}

export function eyePositions(pose: Pose): EyePositions {
  const { cx, cy, sx, sy } = bodyFrame(pose);
  const e = morphEase(pose);
  const a = eyeSpot(pose.morphFrom ?? pose.shape);
  const b = eyeSpot(pose.shape);
  const half = (a.spacing + (b.spacing - a.spacing) * e) * PIXELS_PER_UNIT * sx;
  const ey = cy + (a.offset + (b.offset - a.offset) * e) * PIXELS_PER_UNIT * sy;
  const top = round(ey - 1.5) + pose.lookY;
  const leftX = round(cx - half - 1) + pose.lookX;
  const rightX = round(cx + half - 1) + pose.lookX;
  return { left: { x: leftX, y: top }, right: { x: rightX, y: top }, mid: (leftX + rightX + 2) / 2 };
}

/** One eye with its cell's top-left at (x, y); an unknown kind draws nothing. */
export function drawEye(bitmap: Bitmap, x: number, y: number, kind: string, isLeft: boolean): void {
  const ink = PALETTE.ink;
  switch (kind) {
    case "open":
      bitmap.fill(x, y, 2, 3, ink);
      break;
    case "sparkle":
      bitmap.fill(x, y, 2, 3, ink);
      bitmap.set(x + 1, y, PALETTE.white);
      break;
    case "half":
      bitmap.fill(x, y + 1, 2, 2, ink);
      break;
    case "blink":
      bitmap.fill(x, y + 2, 2, 1, ink);
      break;
    case "closed":
      bitmap.set(x - 1, y + 1, ink);
      bitmap.set(x, y + 2, ink);
      bitmap.set(x + 1, y + 2, ink);
      bitmap.set(x + 2, y + 1, ink);
      break;
    case "happy":
      bitmap.set(x - 1, y + 2, ink);
      bitmap.set(x, y + 1, ink);
      bitmap.set(x + 1, y + 1, ink);
      bitmap.set(x + 2, y + 2, ink);
      break;
    case "focus":
      // Two chevrons pointing at each other.
      if (isLeft) {
        bitmap.set(x, y, ink);
        bitmap.set(x + 1, y + 1, ink);
        bitmap.set(x, y + 2, ink);
      } else {
        bitmap.set(x + 1, y, ink);
        bitmap.set(x, y + 1, ink);
        bitmap.set(x + 1, y + 2, ink);
      }
      break;
    default:
      break;
  }
}

export function drawFace(bitmap: Bitmap, pose: Pose): void {
  const p = eyePositions(pose);
  drawEye(bitmap, p.left.x, p.left.y, pose.eyes, true);
  drawEye(bitmap, p.right.x, p.right.y, pose.eyes, false);
  const top = p.left.y;
  if (pose.blush || pose.shape === "hamster") {
    bitmap.fill(p.left.x - 2, top + 3, 2, 1, PALETTE.blush);
    bitmap.fill(p.right.x + 2, top + 3, 2, 1, PALETTE.blush);
  }
  const m = p.mid;
  const my = top + 4;
  if (pose.mouth) {
    bitmap.fill(m - 1, my, 2, 2, PALETTE.ink);
    return;
  }
  // The features switch at 60 % of a morph.
  const feature = pose.morphFrom !== null && pose.morph < 60 ? pose.morphFrom : pose.shape;
  switch (feature) {
    case "dog":
      bitmap.fill(m - 1, my - 1, 2, 1, PALETTE.ink);
      bitmap.stamp(["#..#", ".##."], m - 2, my, PALETTE.ink);
      if (pose.eyes === "happy" || pose.blush) bitmap.fill(m - 1, my + 2, 2, 1, PALETTE.heart);
      break;
    case "cat":
      bitmap.fill(m - 1, my - 1, 2, 1, PALETTE.earInner);
      bitmap.stamp(["#..#", ".##."], m - 2, my, PALETTE.ink);
      break;
    case "rabbit":
      bitmap.fill(m - 1, my - 1, 2, 1, PALETTE.earInner);
      break;
    case "bear":
      bitmap.stamp([".####.", "######", ".####."], m - 3, my - 1, currentColors.light);
      bitmap.stamp(["####", ".##."], m - 2, my - 1, PALETTE.ink);
      break;
    case "chick":
      bitmap.stamp([".###.", ".###.", "..#.."], m - 3, my - 1, PALETTE.spark);
      break;
    default:
      break;
  }
}
