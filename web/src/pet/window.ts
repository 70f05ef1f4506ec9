// The pet window itself: its size, where it stands, peeking below the work area, drawing frames,
// the bubble above the head, and the sounds.

import { FRAME_H, FRAME_W } from "../core/body";
import type { Bubble } from "../core/engine";
import { frameKey, headTopRow } from "../core/frame";
import { fireAndForget } from "../shared/fire-and-forget";
import type { Position } from "../shared/host";
import type { PrefValues } from "../shared/prefs";
import { bubblePlacement, bubbleRoom } from "./bubble";
import { spriteTop, type Pet } from "./pet";
import { syncShape } from "./shape";

// Room above the sprite for the bubble, and the least width that leaves it room sideways.
const ROOM_ABOVE = 52;
const MIN_WIDTH = 280;

export const SOUND_FILES: Readonly<Record<string, string>> = Object.freeze({
  tap: "/sounds/tap.wav",
  done: "/sounds/done.wav",
  alert: "/sounds/alert.wav",
  timer: "/sounds/timer.wav",
});
export const SOUND_VOLUME = 0.6;

/** round(v) = floor(v + 0.5). */
function round(v: number): number {
  return Math.floor(v + 0.5);
}

/** The sprite pixel size and the window size for a size preference at a device pixel ratio. */
export function sizeFor(size: number, ratio: number): { unit: number; winW: number; winH: number } {
  const r = ratio > 0 ? ratio : 1;
  const unit = Math.max(1, round(size * r)) / r;
  return { unit, winW: Math.max(Math.ceil(FRAME_W * unit), MIN_WIDTH), winH: Math.ceil(FRAME_H * unit) + ROOM_ABOVE };
}

export function computeSize(pet: Pet): void {
  const { unit, winW, winH } = sizeFor(pet.prefs.values.size, pet.devicePixelRatio() || 1);
  Object.assign(pet.w, { unit, winW, winH });
  pet.canvas.setShownSize(FRAME_W * unit, FRAME_H * unit);
  pet.w.drawnPose = "";
  pet.w.shownBubble = "";
}

/** Keeps where the window stands now as the user's place for it. */
export function storePosition(pet: Pet): void {
  pet.prefs.set("position", { x: pet.w.winPos.x, y: pet.w.winPos.y });
}

/** The place with the same bottom centre for a window of another size. */
function sameFeet(p: Position, from: { winW: number; winH: number }, to: { winW: number; winH: number }): Position {
  return { x: round(p.x + from.winW / 2 - to.winW / 2), y: round(p.y + from.winH - to.winH) };
}

/**
 * Sizes the window for the size preference, keeping the centre and the feet where they were.
 * Changes come one after another: one started while another waits on the host would take the
 * place from before the other's move with the other's new size, and leave the pet a size step off.
 */
export function applySize(pet: Pet): Promise<void> {
  const run = pet.w.sizing.then(() => resize(pet));
  pet.w.sizing = run.catch(() => {});
  return run;
}

async function resize(pet: Pet): Promise<void> {
  const before = { winW: pet.w.winW, winH: pet.w.winH };
  const at = { ...pet.w.winPos };
  computeSize(pet);
  await pet.win.setSize(pet.w.winW, pet.w.winH);
  if (!pet.w.peeking) {
    await moveTo(pet, sameFeet(at, before, pet.w));
    // A perching pet stands where the front window put it, not where the user did: the user's
    // place keeps its own bottom centre instead.
    const stored = pet.prefs.values.position;
    if (!pet.prefs.values.perch) storePosition(pet);
    else if (stored) pet.prefs.set("position", sameFeet(stored, before, pet.w));
  }
  drawFrame(pet, true);
}

export async function homePosition(pet: Pet): Promise<Position> {
  const wa = await pet.win.workArea();
  const ax = wa.x + wa.w - 120;
  const ay = wa.y + wa.h - 6;
  return { x: round(ax - pet.w.winW / 2), y: round(ay - pet.w.winH + 5 * pet.w.unit) };
}

/** Where the page puts its window; the shell tells should the window manager put it elsewhere. */
export function askPlace(pet: Pet, point: Position): void {
  pet.w.winPos = { x: point.x, y: point.y };
  pet.w.asked = { x: point.x, y: point.y };
  pet.w.moves += 1;
}

/**
 * How far a window manager that keeps windows inside the work area or the screen held the window
 * back from the place asked, along one axis: the span asked sticks out past an edge of the work
 * area and the window stands between there and the edge (kwin and mutter put it at the work area's
 * edge or the screen's). 0 where it stands where asked, or elsewhere for another reason (a
 * compositor that refuses moves): the page then believes the place the window has.
 */
export function heldBack(asked: number, real: number, size: number, low: number, high: number): number {
  const d = asked - real;
  if (d === 0 || Math.abs(d) > size) return 0;
  if (d < 0 && asked < low && real <= low + 1) return d;
  if (d > 0 && asked + size > high && real + size >= high - 1) return d;
  return 0;
}

/** Draws the sprite this far from where the window stands. */
export function sinkBy(pet: Pet, sink: Position): void {
  if (sink.x === pet.w.sink.x && sink.y === pet.w.sink.y) return;
  pet.w.sink = { x: sink.x, y: sink.y };
  pet.shiftStage(sink.x, sink.y);
}

export async function moveTo(pet: Pet, point: Position): Promise<void> {
  askPlace(pet, point);
  // Where the move is not taken, the place read back is the one the window has.
  pet.w.fixed = !(await pet.win.place(point.x, point.y));
  await refreshPosition(pet);
}

export function updateEyeCenter(pet: Pet): void {
  pet.engine.eyeCenter = {
    x: pet.w.winPos.x + pet.w.winW / 2,
    y: pet.w.winPos.y + spriteTop(pet) + 27 * pet.w.unit,
  };
}

export async function refreshPosition(pet: Pet): Promise<void> {
  const moves = pet.w.moves;
  const asked = pet.w.asked;
  const [pos, scale] = await Promise.all([pet.win.position(), pet.win.scale()]);
  // Short of the place asked: the sprite is drawn there all the same where the window manager
  // only kept the window inside the screen, so the pet peeks, stands half off an edge or at home.
  // A compositor that takes no moves at all has the window where it shows it.
  let sink = { x: 0, y: 0 };
  if (asked && !pet.w.fixed && (asked.x !== pos.x || asked.y !== pos.y)) {
    const wa = await pet.win.workArea().catch(() => null);
    if (wa) {
      sink = {
        x: heldBack(asked.x, pos.x, pet.w.winW, wa.x, wa.x + wa.w),
        y: heldBack(asked.y, pos.y, pet.w.winH, wa.y, wa.y + wa.h),
      };
    }
  }
  // Read before a move the page made since: the shell tells again if that one goes astray.
  if (pet.w.moves === moves) {
    pet.w.winPos = { x: pos.x + sink.x, y: pos.y + sink.y };
    sinkBy(pet, sink);
  }
  pet.w.winScale = scale;
  updateEyeCenter(pet);
}

/** The stored position, or home when none is stored. */
export async function storedOrHome(pet: Pet): Promise<Position> {
  return pet.prefs.values.position ?? (await homePosition(pet));
}

export async function setPeeking(pet: Pet, on: boolean): Promise<void> {
  if (on === pet.w.peeking) return;
  pet.w.peeking = on;
  pet.engine.peeking = on;
  if (on) {
    const wa = await pet.win.workArea();
    await moveTo(pet, { x: pet.w.winPos.x, y: round(wa.y + wa.h - (spriteTop(pet) + 31 * pet.w.unit)) });
  } else {
    await moveTo(pet, await storedOrHome(pet));
  }
  drawFrame(pet, true);
}

export function drawFrame(pet: Pet, force = false): void {
  const e = pet.engine;
  const pose = e.pose();
  // Particles are part of the key: a drifting "z" changes its pixels only a few times a second.
  const key = frameKey(pose, e.particles);
  if (force || key !== pet.w.drawnPose) {
    pet.w.lastFrame = pet.w.frames.render(pose, e.particles);
    pet.canvas.paint(pet.w.lastFrame);
    pet.w.drawnPose = key;
  }
  showBubble(pet, e.bubble(), force);
  syncShape(pet);
}

export function bubbleKey(b: Bubble | null): string {
  return b ? (b.caption ?? "") + "|" + b.text : "";
}

export function showBubble(pet: Pet, b: Bubble | null, force = false): void {
  const key = bubbleKey(b);
  if (!force && key === pet.w.shownBubble) {
    if (b) placeBubble(pet);
    return;
  }
  pet.w.shownBubble = key;
  if (!b) {
    pet.bubble.hide();
    return;
  }
  const appears = !pet.bubble.shown;
  pet.bubble.show(b.caption ?? "", b.text);
  placeBubble(pet);
  // A panel may have come or gone since the work area was last asked for.
  if (appears) fireAndForget(refreshWorkArea(pet));
}

export function placeBubble(pet: Pet): void {
  const w = pet.w;
  const bottom = spriteTop(pet) + (headTopRow(w.lastFrame) - 1) * w.unit;
  const room = bubbleRoom(w.winW, w.winH, w.winPos, w.area.known, w.area.all);
  const size = pet.bubble.size(room.right - room.left);
  const { left, top, tip } = bubblePlacement(room, w.winW, size.w, size.h, bottom);
  pet.bubble.place(left, top, tip);
  if (leftKnownArea(pet)) fireAndForget(refreshWorkArea(pet));
}

/**
 * The window's centre has left the work area last asked for (onto another monitor, perhaps) at a
 * position not asked about yet. Not during a press: the drop asks once the window stands still.
 */
function leftKnownArea(pet: Pet): boolean {
  const { known, asking, askedAt } = pet.w.area;
  const p = pet.w.winPos;
  if (!known || asking || pet.input.dragStart) return false;
  if (askedAt && askedAt.x === p.x && askedAt.y === p.y) return false;
  const cx = p.x + pet.w.winW / 2;
  const cy = p.y + pet.w.winH / 2;
  return cx < known.x || cx >= known.x + known.w || cy < known.y || cy >= known.y + known.h;
}

/** Asks for the work area of the window's monitor (one question at a time) and places the bubble anew. */
export async function refreshWorkArea(pet: Pet): Promise<void> {
  const a = pet.w.area;
  if (a.asking) return;
  a.asking = true;
  a.askedAt = { ...pet.w.winPos };
  try {
    [a.known, a.all] = await Promise.all([pet.win.workArea(), pet.win.workAreas()]);
  } finally {
    a.asking = false;
  }
  if (pet.bubble.shown) placeBubble(pet);
}

/** The bubble's box and the tail's tip in screen coordinates, or none while hidden. */
export function bubbleOnScreen(pet: Pet): { x: number; y: number; w: number; h: number; tip: number } | null {
  const box = pet.bubble.box();
  if (!box) return null;
  const { x, y } = pet.w.winPos;
  return { x: x + box.left, y: y + box.top, w: box.w, h: box.h, tip: x + box.left + box.tip };
}

/** Every preference, with the statistics as counted up to now. */
export function prefsPayload(pet: Pet): PrefValues {
  return { ...pet.prefs.values, stats: pet.stats.snapshot() };
}
