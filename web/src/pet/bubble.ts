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

/**
 * The part of the window that lies on the work area, less the margin. The whole window when the
 * work area is not known yet, or when none of the window shows on it.
 */
export function bubbleRoom(winW: number, winH: number, winPos: Position, area: WorkArea | null): BubbleRoom {
  let left = 0;
  let right = winW;
  let top = 0;
  let bottom = winH;
  if (area) {
    const l = Math.max(left, area.x - winPos.x);
    const r = Math.min(right, area.x + area.w - winPos.x);
    const t = Math.max(top, area.y - winPos.y);
    const b = Math.min(bottom, area.y + area.h - winPos.y);
    if (l < r && t < b) [left, right, top, bottom] = [l, r, t, b];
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
