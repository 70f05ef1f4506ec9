// The pet window's drawn outline: the window pixels the page paints, as a short list of
// rectangles. Without a compositor the shell cuts the window to it, so the transparent rest shows
// the desktop instead of black.

import type { Bitmap } from "../core/bitmap";

/** Sprite pixels at least this opaque are cut in; the faint ground shadow (alpha 46) is not. */
export const OUTLINE_ALPHA = 128;
/** The bubble's hard outline around its box, and its tail under the box. */
const BUBBLE_RIM = 2;
const TAIL_W = 14;
const TAIL_H = 10;
// The tail's outline triangle narrows to 43 %-57 % of its width at the bottom.
const TAIL_NARROW = 0.43 * TAIL_W;

export interface OutlineInput {
  frame: Bitmap;
  /** Window pixels per sprite pixel. */
  unit: number;
  /** Where the sprite's top-left corner lies in the window. */
  spriteLeft: number;
  spriteTop: number;
  /** The shown bubble's box (padding in, rim out) and its tail's offset from the box's left. */
  bubble: { left: number; top: number; w: number; h: number; tip: number } | null;
  winW: number;
  winH: number;
}

/** Rectangles as x, y, w, h after each other, window pixels, whole numbers. */
export type Outline = number[];

interface Span {
  x0: number;
  x1: number;
  y0: number;
  y1: number;
}

/** Spans of one row of window pixels, merged with the open spans above that match them exactly. */
class SpanMerger {
  private open: Span[] = [];
  readonly done: Span[] = [];

  row(y0: number, y1: number, runs: [number, number][]): void {
    const next: Span[] = [];
    for (const [x0, x1] of runs) {
      const above = this.open.findIndex((s) => s.x0 === x0 && s.x1 === x1 && s.y1 === y0);
      if (above >= 0) {
        const s = this.open.splice(above, 1)[0];
        s.y1 = y1;
        next.push(s);
      } else {
        next.push({ x0, x1, y0, y1 });
      }
    }
    this.done.push(...this.open);
    this.open = next;
  }

  finish(): Span[] {
    this.done.push(...this.open);
    this.open = [];
    return this.done;
  }
}

function spriteSpans(input: OutlineInput): Span[] {
  const { frame, unit, spriteLeft, spriteTop } = input;
  const merger = new SpanMerger();
  for (let r = 0; r < frame.height; r++) {
    const runs: [number, number][] = [];
    let start = -1;
    for (let c = 0; c <= frame.width; c++) {
      const drawn = c < frame.width && frame.alpha(c, r) >= OUTLINE_ALPHA;
      if (drawn && start < 0) start = c;
      if (!drawn && start >= 0) {
        // Outwards to whole pixels, so a fractional unit never cuts a drawn edge.
        runs.push([Math.floor(spriteLeft + start * unit), Math.ceil(spriteLeft + c * unit)]);
        start = -1;
      }
    }
    merger.row(Math.floor(spriteTop + r * unit), Math.ceil(spriteTop + (r + 1) * unit), runs);
  }
  return merger.finish();
}

function bubbleSpans(b: NonNullable<OutlineInput["bubble"]>): Span[] {
  const spans: Span[] = [
    // The rim is four hard shadows: it leaves the box's corners out.
    { x0: b.left - BUBBLE_RIM, x1: b.left + b.w + BUBBLE_RIM, y0: b.top, y1: b.top + b.h },
    { x0: b.left, x1: b.left + b.w, y0: b.top - BUBBLE_RIM, y1: b.top },
    { x0: b.left, x1: b.left + b.w, y0: b.top + b.h, y1: b.top + b.h + BUBBLE_RIM },
  ];
  // The tail: the pixels whose centres lie inside the outline triangle, row by row.
  const merger = new SpanMerger();
  const tip = b.left + b.tip;
  for (let j = 0; j < TAIL_H; j++) {
    const inset = (TAIL_NARROW * (j + 0.5)) / TAIL_H;
    const x0 = Math.ceil(tip - TAIL_W / 2 + inset - 0.5);
    const x1 = Math.floor(tip + TAIL_W / 2 - inset - 0.5) + 1;
    const y = b.top + b.h + j;
    merger.row(y, y + 1, x1 > x0 ? [[x0, x1]] : []);
  }
  return spans.concat(merger.finish());
}

/** The drawn outline of the sprite's frame and the bubble, cut to the window. */
export function drawnOutline(input: OutlineInput): Outline {
  const spans = spriteSpans(input);
  if (input.bubble) spans.push(...bubbleSpans(input.bubble));
  const out: Outline = [];
  for (const s of spans) {
    const x0 = Math.max(0, Math.round(s.x0));
    const y0 = Math.max(0, Math.round(s.y0));
    const x1 = Math.min(input.winW, Math.round(s.x1));
    const y1 = Math.min(input.winH, Math.round(s.y1));
    if (x1 > x0 && y1 > y0) out.push(x0, y0, x1 - x0, y1 - y0);
  }
  return out;
}
