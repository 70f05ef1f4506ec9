// The pet window itself: its size, where it stands, peeking below the work area, drawing frames,
// the bubble above the head, and the sounds.

import { FRAME_H, FRAME_W } from "../core/body";
import type { Bubble } from "../core/engine";
import { headTopRow, renderFrame } from "../core/frame";
import type { Position } from "../shared/host";
import type { PrefValues } from "../shared/prefs";
import { spriteTop, type Pet } from "./pet";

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

export async function applySize(pet: Pet): Promise<void> {
  const centre = pet.w.winPos.x + pet.w.winW / 2;
  const bottom = pet.w.winPos.y + pet.w.winH;
  computeSize(pet);
  await pet.win.setSize(pet.w.winW, pet.w.winH);
  if (!pet.w.peeking) {
    await moveTo(pet, { x: round(centre - pet.w.winW / 2), y: round(bottom - pet.w.winH) });
    storePosition(pet);
  }
  drawFrame(pet, true);
}

export async function homePosition(pet: Pet): Promise<Position> {
  const wa = await pet.win.workArea();
  const ax = wa.x + wa.w - 120;
  const ay = wa.y + wa.h - 6;
  return { x: round(ax - pet.w.winW / 2), y: round(ay - pet.w.winH + 5 * pet.w.unit) };
}

export async function moveTo(pet: Pet, point: Position): Promise<void> {
  pet.w.winPos = { x: point.x, y: point.y };
  await pet.win.setPosition(point.x, point.y);
  await refreshPosition(pet);
}

export function updateEyeCenter(pet: Pet): void {
  pet.engine.eyeCenter = {
    x: pet.w.winPos.x + pet.w.winW / 2,
    y: pet.w.winPos.y + spriteTop(pet) + 27 * pet.w.unit,
  };
}

export async function refreshPosition(pet: Pet): Promise<void> {
  const [pos, scale] = await Promise.all([pet.win.position(), pet.win.scale()]);
  pet.w.winPos = pos;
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
  const key = JSON.stringify(pose);
  const live = e.particles.length > 0;
  if (force || live || key !== pet.w.drawnPose) {
    pet.w.lastFrame = renderFrame(pose, e.particles);
    pet.canvas.paint(pet.w.lastFrame);
    pet.w.drawnPose = live ? "" : key;
  }
  showBubble(pet, e.bubble(), force);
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
  pet.bubble.show(b.caption ?? "", b.text);
  placeBubble(pet);
}

/** The box's left and top and the tail's offset for a bubble of w × h ending at bottom. */
export function bubblePlacement(winW: number, w: number, h: number, bottom: number): { left: number; top: number; tip: number } {
  const left = Math.min(Math.max(2, winW / 2 - w / 2), winW - w - 2);
  return { left: round(left), top: round(bottom - h), tip: round(winW / 2 - left) };
}

export function placeBubble(pet: Pet): void {
  const bottom = spriteTop(pet) + (headTopRow(pet.w.lastFrame) - 1) * pet.w.unit;
  const { w, h } = pet.bubble.size();
  const { left, top, tip } = bubblePlacement(pet.w.winW, w, h, bottom);
  pet.bubble.place(left, top, tip);
}

/** Every preference, with the statistics as counted up to now. */
export function prefsPayload(pet: Pet): PrefValues {
  return { ...pet.prefs.values, stats: pet.stats.snapshot() };
}
