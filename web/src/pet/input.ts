// The pet window's input: which points catch the mouse, the pointer feed (eyes, rubbing),
// pressing, dragging and clicking the sprite, the bubble, the context menu and the paw cursor.

import { Bitmap } from "../core/bitmap";
import { cursorBitmap } from "../core/frame";
import { fireAndForget } from "../shared/fire-and-forget";
import { menuActions, menuState, setPref } from "./control";
import { cursorScale, spriteLeft, spriteTop, type DragStart, type Pet } from "./pet";
import { syncQuiet } from "./quiet";
import { askPlace, drawFrame, moveTo, refreshPosition, storePosition, updateEyeCenter } from "./window";

const HIT_ALPHA = 100;
const DRAG_SLOP = 3;
const RUB_STEP = 2;

/** A pointer event on the canvas: button, screen position (logical), time in ms. */
export interface PointerInput {
  button: number;
  screenX: number;
  screenY: number;
  time: number;
}

export function overBubble(pet: Pet, x: number, y: number): boolean {
  const box = pet.bubble.box();
  if (!box) return false;
  return x >= box.left && x <= box.left + box.w && y >= box.top && y <= box.top + box.h;
}

export function hitTest(pet: Pet, x: number, y: number): boolean {
  if (pet.bubble.shown && overBubble(pet, x, y)) return true;
  const c = Math.floor((x - spriteLeft(pet)) / pet.w.unit);
  const r = Math.floor((y - spriteTop(pet)) / pet.w.unit);
  const frame = pet.w.lastFrame;
  for (let dy = -1; dy <= 1; dy++) {
    for (let dx = -1; dx <= 1; dx++) if (frame.alpha(c + dx, r + dy) > HIT_ALPHA) return true;
  }
  return false;
}

function sign(v: number): number {
  return v > 0 ? 1 : v < 0 ? -1 : 0;
}

/**
 * The pointer where it rests once the window is shown and click-through: the feed's first
 * reading may have come before the page listened, and a still pointer sends no other.
 */
export async function readRestingCursor(pet: Pet): Promise<void> {
  // The window was just made click-through, whatever an earlier reading had made it.
  pet.input.passThrough = true;
  const at = await pet.win.cursor().catch(() => null);
  if (at) onCursor(pet, [at.x, at.y]);
}

/**
 * Whether the pointer's last reading lies on what is drawn now, so clicks there are caught: a
 * still pointer sends no reading while the sprite drops, jumps or walks under it.
 */
export function followPointer(pet: Pet): boolean {
  const inp = pet.input;
  const p = pet.engine.cursor;
  const hit = hitTest(pet, p.x - pet.w.winPos.x, p.y - pet.w.winPos.y);
  if (!inp.pressing && hit === inp.passThrough) {
    inp.passThrough = !hit;
    fireAndForget(pet.win.clickThrough(inp.passThrough));
  }
  return hit;
}

/** The host's pointer feed: [x, y] in physical screen pixels. */
export function onCursor(pet: Pet, payload: unknown): void {
  if (!Array.isArray(payload) || typeof payload[0] !== "number" || typeof payload[1] !== "number") return;
  const s = cursorScale(pet) || 1;
  const p = { x: payload[0] / s, y: payload[1] / s };
  const inp = pet.input;
  pet.engine.cursor = p;
  inp.lastPayload = { x: payload[0], y: payload[1] };
  inp.cursorAt = Date.now();
  const delta = { x: p.x - inp.lastCursor.x, y: p.y - inp.lastCursor.y };
  inp.lastCursor = p;
  if (inp.pressing) return;
  const hit = followPointer(pet);
  syncQuiet(pet);
  const wx = p.x - pet.w.winPos.x;
  const wy = p.y - pet.w.winPos.y;
  if (!hit || pet.w.peeking || (pet.bubble.shown && overBubble(pet, wx, wy))) {
    inp.rubSign = { x: 0, y: 0 };
    return;
  }
  for (const axis of ["x", "y"] as const) {
    if (Math.abs(delta[axis]) < RUB_STEP) continue;
    const s2 = sign(delta[axis]);
    if (inp.rubSign[axis] !== 0 && s2 !== inp.rubSign[axis]) pet.engine.rubbed();
    inp.rubSign[axis] = s2;
  }
}

/** Primary button down on the sprite. Answers whether the press was taken. */
export function pressDown(pet: Pet, ev: PointerInput): boolean {
  if (ev.button !== 0) return false;
  const inp = pet.input;
  inp.pressing = true;
  inp.dragMoved = false;
  // The window stands still under a press, so the event's screen position is right here.
  inp.dragStart = { sx: ev.screenX, sy: ev.screenY, wx: pet.w.winPos.x, wy: pet.w.winPos.y, t: ev.time };
  inp.dragSample = { x: ev.screenX, t: ev.time };
  inp.dragReadings = { asked: 0, applied: 0, last: Promise.resolve() };
  inp.dragCarried = false;
  return true;
}

/**
 * A pointer move while pressed. Once the window moves, an event's screen position is off by
 * however far the window moved since the web view last looked, and following it moved the
 * window further still: in the shell the pointer is read from the screen instead.
 */
export function pressMove(pet: Pet, ev: PointerInput): Promise<void> {
  const inp = pet.input;
  const start = inp.dragStart;
  if (!start) return Promise.resolve();
  if (!pet.inShell) {
    dragTo(pet, start, ev.screenX, ev.screenY, ev.time);
    return Promise.resolve();
  }
  const readings = inp.dragReadings;
  const asked = ++readings.asked;
  const s = cursorScale(pet) || 1;
  const done = pet.win
    .cursor()
    .catch(() => null)
    .then((p) => {
      // A reading that comes back after a newer one, or after the next press, is stale.
      if (inp.dragReadings !== readings || asked <= readings.applied) return;
      readings.applied = asked;
      // Without a reading of its own the shell's event is the best there is.
      if (p) dragTo(pet, start, p.x / s, p.y / s, ev.time);
      else dragTo(pet, start, ev.screenX, ev.screenY, ev.time);
    });
  readings.last = done.catch(() => {});
  return done;
}

function dragTo(pet: Pet, start: DragStart, x: number, y: number, time: number): void {
  const inp = pet.input;
  const ox = x - start.sx;
  const oy = y - start.sy;
  const e = pet.engine;
  if (!inp.dragMoved) {
    if (Math.hypot(ox, oy) < DRAG_SLOP) return;
    inp.dragMoved = true;
    if (pet.w.peeking) {
      // The drag carries the window up; no move of its own.
      pet.w.peeking = false;
      e.peeking = false;
      pet.w.fullscreenPeek = false;
    }
    e.dragBegan();
    // Where the window manager ignores the page's moves, its own move carries the window; the
    // shell answers once it let go, which may be all the page hears of the release.
    if (pet.inShell) {
      const asked = pet.win.startDragging().catch(() => false);
      inp.dragCarried = asked;
      void asked.then((carried) => {
        if (inp.dragCarried !== asked) return;
        inp.dragCarried = carried;
        if (carried && inp.dragStart === start) fireAndForget(pressUp(pet));
      });
    }
  }
  const dt = Math.max(1, time - inp.dragSample.t) / 1000;
  e.dragVX = e.dragVX * 0.7 + ((x - inp.dragSample.x) / dt) * 0.3;
  inp.dragSample = { x, t: time };
  const to = { x: Math.floor(start.wx + ox + 0.5), y: Math.floor(start.wy + oy + 0.5) };
  askPlace(pet, to);
  const carried = inp.dragCarried;
  if (carried === false) fireAndForget(pet.win.setPosition(to.x, to.y));
  else if (carried !== true) fireAndForget(carried.then((c) => (c ? undefined : pet.win.setPosition(to.x, to.y))));
  updateEyeCenter(pet);
  drawFrame(pet);
}

export async function pressUp(pet: Pet): Promise<void> {
  const inp = pet.input;
  if (!inp.dragStart) return;
  inp.dragStart = null;
  inp.pressing = false;
  // The last move's reading still counts: the drop is where the pointer was let go.
  await inp.dragReadings.last;
  // A drag the window manager carried ends where it put the window: read back below.
  const carried = await inp.dragCarried;
  const v = pet.prefs.values;
  if (inp.dragMoved) {
    pet.engine.dragEnded();
    const shift = { ...pet.w.sink };
    if (carried && (shift.x !== 0 || shift.y !== 0)) {
      // The window manager moved the window, and the sprite drawn aside in it with it: the
      // window now goes where the sprite shows.
      const at = await pet.win.position();
      await moveTo(pet, { x: at.x + shift.x, y: at.y + shift.y });
    }
    await refreshPosition(pet);
    storePosition(pet);
    pet.movement.anchorPerch();
    if (v.hidden) setPref(pet, "hidden", false);
  } else if (pet.w.peeking) {
    // A full-screen peek stays; only the user's own hiding ends here.
    if (v.hidden) setPref(pet, "hidden", false);
  } else {
    pet.engine.clicked();
  }
  drawFrame(pet);
}

/** Any button up on the bubble. */
export function bubbleClick(pet: Pet): void {
  const handler = pet.engine.dismissMessage();
  if (handler) handler();
  drawFrame(pet);
}

/** The sprite's context menu, built anew each time; none outside the shell. */
export function contextMenu(pet: Pet): void {
  if (!pet.inShell) return;
  pet.tray.popup(pet.tray.buildMenu(menuState(pet), menuActions(pet)));
}

/** The paw picture at twice its size, hot spot at its centre, the hand as fallback. */
export function applyPawCursor(pet: Pet): void {
  const paw = cursorBitmap();
  const big = new Bitmap(paw.width * 2, paw.height * 2);
  for (let y = 0; y < big.height; y++) {
    for (let x = 0; x < big.width; x++) {
      const i = ((y >> 1) * paw.width + (x >> 1)) * 4;
      big.data.set(paw.data.subarray(i, i + 4), (y * big.width + x) * 4);
    }
  }
  pet.canvas.setCursor(pet.canvas.encodePng(big), Math.floor(big.width / 2 + 0.5), Math.floor(big.height / 2 + 0.5), "pointer");
}
