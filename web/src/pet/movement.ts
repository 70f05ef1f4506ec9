// The pet moving by itself: wandering trips (a walk along the bottom of the work area or a climb up
// a rope and back) and perching on the top edge of another program's front window.

import { FRAME_H, FRAME_W } from "../core/body";
import type { FrontWindow, Position, WorkArea } from "../shared/host";
import type { Movement } from "./features";
import type { Pet } from "./pet";
import { askPlace, moveTo, refreshPosition, refreshWorkArea, storePosition, updateEyeCenter } from "./window";

export const WALK_SPEED = 26;
export const CLIMB_SPEED = 22;
export const STEP_SECONDS = 0.16;
export const PERCH_EASE = 0.4;
export const PERCH_MIN_SPEED = 90;

// Front windows smaller than this are passed over.
const PERCH_MIN_W = 240;
const PERCH_MIN_H = 160;
// After a change of the front window, this many polls run at the full rate, then every fourth.
const FAST_POLLS = 8;
const RATIO_MIN = 0.06;
const RATIO_MAX = 0.94;

export interface TripPlan {
  kind: "walk" | "climb";
  targetX: number;
  targetY: number;
  face: 1 | -1;
  stepAt: number;
  /** Where a climb started: its way back when no place is stored. */
  fromY: number;
}

function round(v: number): number {
  return Math.floor(v + 0.5);
}

function clamp(v: number, lo: number, hi: number): number {
  return Math.min(hi, Math.max(lo, v));
}

function sameRect(a: FrontWindow | null, b: FrontWindow | null): boolean {
  return a !== null && b !== null && a.x === b.x && a.y === b.y && a.w === b.w && a.h === b.h;
}

/** The first front window, in the host's order, big enough to sit on and over the work area. */
export function perchWindow(list: readonly FrontWindow[], wa: WorkArea): FrontWindow | null {
  const r = list.find((r) => r.w >= PERCH_MIN_W && r.h >= PERCH_MIN_H && r.x + r.w > wa.x + 8 && r.x < wa.x + wa.w - 8);
  return r ? { x: r.x, y: r.y, w: r.w, h: r.h } : null;
}

/** Where the window stands to sit on r at the ratio along its width. */
export function perchPoint(r: FrontWindow, wa: WorkArea, ratio: number, size: { winW: number; winH: number; unit: number }): Position {
  const n = FRAME_H * size.unit;
  const room = r.y - wa.y >= n + 4;
  const surface = Math.min(wa.y + wa.h, Math.max(wa.y + n, room ? r.y : r.y + r.h));
  const cx = r.x + clamp(ratio, RATIO_MIN, RATIO_MAX) * r.w;
  return {
    x: round(Math.min(wa.x + wa.w - size.winW, Math.max(wa.x, cx - size.winW / 2))),
    y: round(surface - size.winH + 5 * size.unit),
  };
}

/**
 * The place moved just enough that the sprite lies inside the work area (its feet no lower than
 * the ground line): a stored place may lie where a monitor or panel has changed since.
 */
export function insideArea(p: Position, wa: WorkArea, size: { winW: number; winH: number; unit: number }): Position {
  const side = (size.winW - FRAME_W * size.unit) / 2;
  const top = size.winH - FRAME_H * size.unit;
  const ground = round(wa.y + wa.h - size.winH + 5 * size.unit);
  return {
    x: round(clamp(p.x, wa.x - side, wa.x + wa.w - size.winW + side)),
    y: round(clamp(p.y, wa.y - top, ground)),
  };
}

/** The sprite lies more than a pixel outside the work area: window positions may be fractional. */
export function outsideArea(p: Position, wa: WorkArea, size: { winW: number; winH: number; unit: number }): boolean {
  const q = insideArea(p, wa, size);
  return Math.abs(q.x - p.x) > 1 || Math.abs(q.y - p.y) > 1;
}

/** The nearest place of the walking strip on the ground line. */
export function groundSpot(p: Position, wa: WorkArea, size: { winW: number; winH: number; unit: number }): Position {
  const left = round(wa.x + 4);
  const right = round(wa.x + wa.w - size.winW - 4);
  return { x: round(clamp(p.x, left, Math.max(left, right))), y: round(wa.y + wa.h - size.winH + 5 * size.unit) };
}

/**
 * Moves the window with one call and nothing asked back: at 12 steps a second the window's own
 * moved event tells the page of any place the window manager chose instead.
 */
async function shiftTo(pet: Pet, p: Position): Promise<void> {
  askPlace(pet, p);
  updateEyeCenter(pet);
  await pet.win.setPosition(p.x, p.y);
}

export class PetMovement implements Movement {
  plan: TripPlan | null = null;
  nextAt = 0;
  perchRect: FrontWindow | null = null;
  perchTarget: Position | null = null;
  perchRatio = 0.5;
  perchPolls = 0;
  perchAnchored = false;
  perchStepAt = 0;

  constructor(private readonly pet: Pet) {}

  tripPlan(): TripPlan | null {
    return this.plan;
  }

  nextTripAt(): number {
    return this.nextAt;
  }

  canWander(): boolean {
    const { pet } = this;
    const v = pet.prefs.values;
    const e = pet.engine;
    return (
      v.wander &&
      !v.perch &&
      !pet.w.fixed &&
      !v.hidden &&
      !pet.w.peeking &&
      !pet.input.pressing &&
      !e.typing &&
      !e.petting &&
      !e.bubble() &&
      e.awakeEnough
    );
  }

  async startTrip(kind?: string): Promise<void> {
    const { pet } = this;
    const e = pet.engine;
    const wa = await pet.win.workArea();
    const { winW, winH, unit } = pet.w;
    const pos = pet.w.winPos;
    const left = round(wa.x + 4);
    const right = round(wa.x + wa.w - winW - 4);
    const ground = round(wa.y + wa.h - winH + 5 * unit);
    // A sprite the work area no longer holds walks back first. Home stands right of the walking
    // strip, so the strip itself is no bar to a climb: the first trip from home may be one.
    const outside = outsideArea(pos, wa, pet.w);
    let chosen: "walk" | "climb";
    if (kind === "climb") chosen = "climb";
    else if (kind) chosen = "walk";
    else chosen = e.random() < 0.3 && pos.y > wa.y + 120 && !outside ? "climb" : "walk";
    if (chosen === "climb") {
      const height = round(60 + e.random() * 160);
      this.plan = { kind: "climb", targetX: pos.x, targetY: Math.max(round(wa.y + 8), pos.y - height), face: 1, stepAt: 0, fromY: pos.y };
    } else {
      const x = round(left + e.random() * Math.max(1, right - left));
      if (Math.abs(x - pos.x) < 60) return;
      this.plan = { kind: "walk", targetX: x, targetY: ground, face: x > pos.x ? 1 : -1, stepAt: 0, fromY: pos.y };
    }
    e.trip = { kind: this.plan.kind, face: this.plan.face, phase: 0 };
  }

  async stepTrip(dt: number): Promise<void> {
    const { pet } = this;
    const plan = this.plan;
    const e = pet.engine;
    if (!plan || !e.trip) return;
    if (!this.canWander()) {
      this.endTrip(true);
      return;
    }
    const speed = (plan.kind === "walk" ? WALK_SPEED : CLIMB_SPEED) * dt;
    let { x, y } = pet.w.winPos;
    const toward = (from: number, to: number) => from + Math.sign(to - from) * Math.min(Math.abs(to - from), speed);
    if (plan.kind === "walk") {
      x = toward(x, plan.targetX);
      y = toward(y, plan.targetY);
      // Standing below the ground line would leave the sprite off the work area: come up first.
      if (Math.abs(plan.targetX - x) < 1 && y <= plan.targetY) {
        await this.finish(plan, { x: round(plan.targetX), y: round(y) });
        return;
      }
    } else {
      const d = plan.targetY - y;
      y = toward(y, plan.targetY);
      if (Math.abs(d) < 1) {
        // At the top: back down to where the pet was placed, or where it started when never placed.
        const back = pet.prefs.values.position?.y ?? plan.fromY;
        if (plan.targetY < back) {
          plan.targetY = back;
          return;
        }
        await this.finish(plan, { x: round(x), y: round(plan.targetY) });
        return;
      }
    }
    await shiftTo(pet, { x: round(x), y: round(y) });
    if (this.plan === plan && e.trip && e.now - plan.stepAt >= STEP_SECONDS) {
      plan.stepAt = e.now;
      e.trip = { ...e.trip, phase: (e.trip.phase + 1) % 4 };
    }
  }

  private async finish(plan: TripPlan, at: Position): Promise<void> {
    // A step still on its way when the trip ended must not end the next one.
    if (this.plan !== plan) return;
    this.plan = null;
    this.pet.engine.trip = null;
    try {
      await moveTo(this.pet, at);
    } finally {
      this.endTrip(true);
    }
  }

  endTrip(store: boolean): void {
    const e = this.pet.engine;
    this.plan = null;
    e.trip = null;
    if (store) storePosition(this.pet);
    this.nextAt = e.now + 60 + e.random() * 120;
  }

  /**
   * A wandering pet that the work area has left (a panel came, a monitor shrank or went) comes
   * back onto the ground line at once, not on its next trip; a running trip ends there. Asked
   * once a second, so it moves nothing while the pet stays inside.
   */
  async keepInside(): Promise<void> {
    const { pet } = this;
    const mayMove = () => {
      const v = pet.prefs.values;
      return v.wander && !v.perch && !v.hidden && !pet.w.fixed && !pet.w.peeking && !pet.input.pressing && !pet.input.dragStart;
    };
    if (!mayMove()) return;
    try {
      await refreshWorkArea(pet);
    } catch {
      return;
    }
    const wa = pet.w.area.known;
    if (!wa || !mayMove() || !outsideArea(pet.w.winPos, wa, pet.w)) return;
    const plan = this.plan;
    this.plan = null;
    pet.engine.trip = null;
    try {
      await moveTo(pet, groundSpot(pet.w.winPos, wa, pet.w));
    } catch {
      // A refused move: where the window really stands, so that the next second tries again.
      await refreshPosition(pet).catch(() => {});
    } finally {
      // A trip started while the window moved keeps going from the new place.
      if (plan && !this.plan) this.endTrip(true);
      else storePosition(pet);
    }
  }

  canPerch(): boolean {
    const { pet } = this;
    const v = pet.prefs.values;
    return v.perch && !v.hidden && !pet.w.fixed && !pet.w.peeking && !pet.input.pressing;
  }

  perchAway(): boolean {
    const t = this.perchTarget;
    if (!t) return false;
    const p = this.pet.w.winPos;
    return Math.abs(t.x - p.x) > 1 || Math.abs(t.y - p.y) > 1;
  }

  async pollPerch(): Promise<void> {
    const { pet } = this;
    if (!this.canPerch()) {
      this.perchTarget = null;
      if (!pet.prefs.values.perch) {
        this.perchRect = null;
        this.perchPolls = 0;
      }
      return;
    }
    this.perchPolls += 1;
    if (this.perchPolls > FAST_POLLS && this.perchPolls % 4 !== 1) return;
    let list: FrontWindow[];
    let wa: WorkArea;
    try {
      [list, wa] = await Promise.all([pet.host.frontWindows(), pet.win.workArea()]);
    } catch {
      return;
    }
    // Turned off, hidden or pressed while the host answered.
    if (!this.canPerch()) return;
    const r = perchWindow(Array.isArray(list) ? list : [], wa);
    const first = this.perchRect === null;
    if (!sameRect(r, this.perchRect)) {
      this.perchPolls = 0;
      this.perchAnchored = false;
    }
    this.perchRect = r;
    // Where the pet stays put (dropped, or no window and no stored place) it still keeps inside.
    const stay = outsideArea(pet.w.winPos, wa, pet.w) ? insideArea(pet.w.winPos, wa, pet.w) : null;
    if (this.perchAnchored) {
      this.perchTarget = stay;
      return;
    }
    if (!r) {
      const home = pet.prefs.values.position;
      this.perchTarget = home ? insideArea(home, wa, pet.w) : stay;
      return;
    }
    if (first) this.perchRatio = (pet.w.winPos.x + pet.w.winW / 2 - r.x) / r.w;
    this.perchTarget = perchPoint(r, wa, this.perchRatio, pet.w);
  }

  followPerch(dt: number): void {
    const { pet } = this;
    const e = pet.engine;
    const t = this.perchTarget;
    if (!t || !this.canPerch()) {
      e.trip = null;
      return;
    }
    const dx = t.x - pet.w.winPos.x;
    const dy = t.y - pet.w.winPos.y;
    if (Math.abs(dx) < 1 && Math.abs(dy) < 1) {
      e.trip = null;
      return;
    }
    const step = (d: number) => Math.sign(d) * Math.min(Math.abs(d), Math.max(Math.abs(d) * PERCH_EASE, PERCH_MIN_SPEED * dt));
    if (Math.abs(dx) > 6) {
      const face = dx > 0 ? 1 : -1;
      let phase = e.trip && e.trip.face === face ? e.trip.phase : 0;
      if (e.now - this.perchStepAt >= STEP_SECONDS) {
        this.perchStepAt = e.now;
        phase = (phase + 1) % 4;
      }
      e.trip = { kind: "walk", face, phase };
    } else {
      e.trip = null;
    }
    const to = { x: round(pet.w.winPos.x + step(dx)), y: round(pet.w.winPos.y + step(dy)) };
    shiftTo(pet, to).catch(() => {});
  }

  anchorPerch(): void {
    const { pet } = this;
    if (!pet.prefs.values.perch) return;
    this.perchAnchored = true;
    this.perchTarget = null;
    pet.engine.trip = null;
    const r = this.perchRect;
    if (r && r.w > 0) this.perchRatio = clamp((pet.w.winPos.x + pet.w.winW / 2 - r.x) / r.w, RATIO_MIN, RATIO_MAX);
  }

  resetPerch(): void {
    this.perchTarget = null;
    this.perchRect = null;
    this.perchPolls = 0;
    this.perchAnchored = false;
    this.pet.engine.trip = null;
  }

  perchSized(): void {
    this.perchTarget = null;
    this.perchPolls = 0;
  }

  perchState(): { rect: FrontWindow | null; to: Position | null; ratio: number } {
    return { rect: this.perchRect, to: this.perchTarget, ratio: this.perchRatio };
  }
}
