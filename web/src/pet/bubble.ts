// Where the speech bubble stands: above the head, inside the part of the window that shows on the
// work area of the pet's monitor, with its tail under the sprite's centre. Pure geometry in
// window coordinates (logical pixels).

import type { Position, WorkArea } from "../shared/host";

/** The bubble keeps this far from the window's edges and from the work area's. */
export const BUBBLE_MARGIN = 2;
// Half the tail's outline triangle: the tail stays under the box.
const TAIL_HALF = 7;

/** Where a bubble may stand, window coordinates. */
export interface BubbleRoom {
  left: number;
  right: number;
  top: number;
  bottom: number;
}

export interface BubblePlace {
  left: number;
  top: number;
  tip: number;
}

/** round(v) = floor(v + 0.5). */
function round(v: number): number {
  return Math.floor(v + 0.5);
}

/** The part of the window on the area, window coordinates; null when none of it is. */
function windowPart(winW: number, winH: number, winPos: Position, area: WorkArea): [number, number, number, number] | null {
  const l = Math.max(0, area.x - winPos.x);
  const r = Math.min(winW, area.x + area.w - winPos.x);
  const t = Math.max(0, area.y - winPos.y);
  const b = Math.min(winH, area.y + area.h - winPos.y);
  return l < r && t < b ? [l, r, t, b] : null;
}

/**
 * The part of the window that lies on the work area, less the margin, widened over the work
 * areas of the monitors `beside` it where the window reaches across a seam (the rows both hold).
 * The whole window when the work area is not known yet, or when none of the window shows on it.
 */
export function bubbleRoom(winW: number, winH: number, winPos: Position, area: WorkArea | null, beside: readonly WorkArea[] = []): BubbleRoom {
  let left = 0;
  let right = winW;
  let top = 0;
  let bottom = winH;
  const own = area ? windowPart(winW, winH, winPos, area) : null;
  if (own) {
    [left, right, top, bottom] = own;
    // Twice over: a window across three monitors meets the far one through the middle one.
    for (let pass = 0; pass < 2; pass++) {
      for (const other of beside) {
        const q = windowPart(winW, winH, winPos, other);
        if (!q || q[0] > right || q[1] < left || q[2] >= bottom || q[3] <= top) continue;
        [left, right, top, bottom] = [Math.min(left, q[0]), Math.max(right, q[1]), Math.max(top, q[2]), Math.min(bottom, q[3])];
      }
    }
  }
  const m = BUBBLE_MARGIN;
  return { left: left + m, right: right - m, top: top + m, bottom: bottom - m };
}

/**
 * The box's left and top and the tail's offset from the box's left for a w × h bubble that would
 * end at `bottom` (one sprite row above the head). Centred on the window's centre line and pushed
 * sideways into the room; wider than the room, its right edge wins. It stands above the head and
 * is pushed down only when the room's top cuts it, and up when its bottom does. The tail points at
 * the window's centre line, as far as the box reaches.
 */
export function bubblePlacement(room: BubbleRoom, winW: number, w: number, h: number, bottom: number): BubblePlace {
  const left = Math.min(Math.max(room.left, winW / 2 - w / 2), room.right - w);
  const top = Math.max(Math.min(bottom - h, room.bottom - h), room.top);
  const tip = Math.min(Math.max(winW / 2 - left, TAIL_HALF), Math.max(TAIL_HALF, w - TAIL_HALF));
  return { left: round(left), top: round(top), tip: round(tip) };
}
