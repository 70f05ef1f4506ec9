// Tells the host's pointer feed where the pointer may move without changing anything the page
// does with it: the box in which the eyes look the same way, away from the window (where clicks
// may be caught and the body rubbed). The feed then holds back the moves inside it and sends the
// place where the pointer comes to rest; a pointer crossing the screen costs a few events.

import { fireAndForget } from "../shared/fire-and-forget";
import { cursorScale, type Pet } from "./pet";

// Logical pixels kept clear around the window; and a side with nothing beyond it, in physical
// pixels (JSON has no infinity).
const WINDOW_MARGIN = 8;
const FAR = 1e9;

type Box = { left: number; top: number; right: number; bottom: number };

const sent = new WeakMap<Pet, { key: string; text: string }>();

/**
 * The quiet region for the pointer's place `at` (physical pixels, as the feed sent it), or null
 * where every move may count: on or near the window. Logical boxes come in; physical go out, one
 * pixel inside each finite edge so that rounding never lets a move that counts through.
 */
export function quietRegion(look: Box, win: Box, at: { x: number; y: number }, scale: number): number[] | null {
  const p = { x: at.x / scale, y: at.y / scale };
  const clear = {
    left: win.left - WINDOW_MARGIN,
    top: win.top - WINDOW_MARGIN,
    right: win.right + WINDOW_MARGIN,
    bottom: win.bottom + WINDOW_MARGIN,
  };
  // The parts of the box beside the window, on each side; the largest that holds the pointer.
  const sides: Box[] = [
    { ...look, right: Math.min(look.right, clear.left) },
    { ...look, left: Math.max(look.left, clear.right) },
    { ...look, bottom: Math.min(look.bottom, clear.top) },
    { ...look, top: Math.max(look.top, clear.bottom) },
  ];
  const span = (a: number, b: number) => Math.min(b, 1e5) - Math.max(a, -1e5);
  let best: Box | null = null;
  for (const b of sides) {
    if (!(p.x > b.left && p.x < b.right && p.y > b.top && p.y < b.bottom)) continue;
    if (!best || span(b.left, b.right) * span(b.top, b.bottom) > span(best.left, best.right) * span(best.top, best.bottom))
      best = b;
  }
  if (!best) return null;
  const edge = (v: number, inward: number) => (Number.isFinite(v) ? v * scale + inward : Math.sign(v) * FAR);
  return [edge(best.left, 1), edge(best.top, 1), edge(best.right, -1), edge(best.bottom, -1)];
}

/**
 * Sends the quiet region for the pointer's last place when it changed: after each reading, and
 * when the window moved or resized. While the window moves or a press lasts, none.
 */
export function syncQuiet(pet: Pet): void {
  const at = pet.input.lastPayload;
  if (!at || !pet.inShell) return;
  const w = pet.w;
  const busy = pet.input.pressing || !!pet.movement.tripPlan() || pet.movement.perchAway();
  const scale = cursorScale(pet) || 1;
  const e = pet.engine;
  const key = busy
    ? "busy"
    : `${at.x},${at.y}|${w.winPos.x},${w.winPos.y},${w.winW},${w.winH}|${e.eyeCenter.x},${e.eyeCenter.y}|${scale}`;
  const last = sent.get(pet);
  if (last?.key === key) return;
  const win = { left: w.winPos.x, top: w.winPos.y, right: w.winPos.x + w.winW, bottom: w.winPos.y + w.winH };
  const rect = busy ? null : quietRegion(e.lookCell(), win, at, scale);
  // A region holds only for the place it was made for; none is none wherever the pointer is.
  const text = rect ? JSON.stringify([at.x, at.y, rect]) : "null";
  sent.set(pet, { key, text });
  if ((last?.text ?? "null") === text) return;
  fireAndForget(pet.host.cursorQuiet([at.x, at.y], rect));
}
