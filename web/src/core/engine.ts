// The pet's behaviour: a state machine with its own clock. It never reads the wall clock and has
// no timers: a page advances it with `tick(dt)` and reports what happened through its methods and
// a few fields. Every random choice goes through `random`, so tests can fix it.

import { makeParticle, makePose, type ParticleExtra, type Particle, type ParticleKind, type Pose, type ShapeId } from "./pose";

/** One-shot actions and their lengths in seconds. */
export const ACTION_SECONDS = Object.freeze({
  jump: 0.72,
  hop: 0.42,
  land: 0.36,
  wake: 0.7,
  lookAround: 1.8,
  wiggle: 0.8,
  drop: 0.9,
  shiver: 1.2,
});

export type ActionKind = keyof typeof ACTION_SECONDS;

/** Length of a shape morph, seconds. */
export const MORPH_SECONDS = 0.7;
// How far the pointer is from the eyes before they look its way, across and up or down.
const LOOK_X = 36;
const LOOK_Y = 60;

export interface Action {
  kind: ActionKind;
  start: number;
  excited: boolean;
}

export type Rest = { kind: "awake" } | { kind: "drowsy"; since: number } | { kind: "asleep" };

export interface Trip {
  kind: "walk" | "climb";
  face: 1 | -1;
  phase: number;
}

export interface Message {
  text: string;
  caption?: string;
  until: number;
  onClick?: () => void;
}

export type EffectKind = "rain" | "snow" | "hot" | "cold";

export interface Effect {
  kind: EffectKind;
  until: number;
}

export interface Bubble {
  caption?: string;
  text: string;
}

export interface Point {
  x: number;
  y: number;
}

/** A uniform random number in [0, 1). */
export type RandomSource = () => number;

const TYPING_SECONDS = 1.4;
const KEY_WINDOW = 3;
const PAW_DOWN_SECONDS = 0.09;
const RUB_WINDOW = 1.2;
const PETTING_SECONDS = 0.7;
const DROWSY_IDLE = 180;
const FALL_ASLEEP_AFTER = 4;
const WORK_EXPIRES = 900;
const FIDGETS: readonly ActionKind[] = ["hop", "lookAround", "wiggle", "lookAround"];

/** floor(v + 0.5): halves go up, also below zero. */
function round(v: number): number {
  return Math.floor(v + 0.5);
}

function isOdd(n: number): boolean {
  return Math.abs(n) % 2 === 1;
}

/** Squash by k: wider and lower (a negative k stretches). */
function squash(p: Pose, k: number): void {
  p.w += 2 * k;
  p.h -= 2 * k;
}

/** From `from` seconds into the action (until the next row): squash, dy, hanging feet. */
type Row = readonly [from: number, squash: number, dy: number, dangle: boolean];

const JUMP_ROWS: readonly Row[] = [
  [0, 2, 0, false],
  [0.08, -1, -3, true],
  [0.16, -1, -7, true],
  [0.28, 0, -8, true],
  [0.4, -1, -5, true],
  [0.5, 0, -1, false],
  [0.58, 2, 0, false],
  [0.66, 1, 0, false],
];
const HOP_ROWS: readonly Row[] = [
  [0, 1, 0, false],
  [0.06, 0, -3, false],
  [0.18, 0, -4, false],
  [0.3, 0, -1, false],
  [0.36, 1, 0, false],
];
const LAND_ROWS: readonly Row[] = [
  [0, 2, 0, false],
  [0.1, 1, 0, false],
  [0.2, -1, 0, false],
  [0.3, 0, 0, false],
];

function applyRow(rows: readonly Row[], n: number, p: Pose): void {
  let row = rows[0];
  for (const r of rows) if (n >= r[0]) row = r;
  const [, k, dy, dangle] = row;
  if (k !== 0) squash(p, k);
  if (dy !== 0) p.dy = dy;
  if (dangle) p.paws = "dangle";
}

export class PetEngine {
  cursor: Point = { x: -10000, y: -10000 };
  eyeCenter: Point = { x: 0, y: 0 };
  idleSeconds = 0;
  peeking = false;
  trip: Trip | null = null;
  timerText: string | null = null;
  onSound: (name: string) => void = () => {};

  now = 0;
  shape: ShapeId = "tovri";
  morphFrom: ShapeId | null = null;
  morphStart = 0;
  keyTimes: number[] = [];
  lastKey = -100;
  pawDown = -1;
  pawUpAt = 0;
  nextPaw = 0;
  litKey = -1;
  hotSince: number | null = null;
  overheated = false;
  rest: Rest = { kind: "awake" };
  rubTimes: number[] = [];
  pettingUntil = -1;
  pettingSince: number | null = null;
  melt = 0;
  dragging = false;
  dragVX = 0;
  action: Action | null = null;
  blinkAt = 2;
  blinkEnd = 0;
  fidgetAt = 14;
  particles: Particle[] = [];
  spawnClock = new Map<string, number>();
  zCount = 0;
  message: Message | null = null;
  /** Told of every bubble `say` shows; the debug aid keeps a record of them. */
  onSay: ((bubble: Bubble) => void) | null = null;
  /** Told of each action as it starts (the debug record of what the pet did). */
  onAction: ((kind: ActionKind) => void) | null = null;
  working = new Map<string, number>();
  effect: Effect | null = null;

  // The clock is the compensated sum of the dt values, so many small ticks (1/12 s) land exactly
  // on whole seconds instead of drifting just below them.
  private clockSum = 0;
  private clockError = 0;

  constructor(readonly random: RandomSource = Math.random) {}

  get typing(): boolean {
    return this.now - this.lastKey < TYPING_SECONDS;
  }
  get petting(): boolean {
    return this.now < this.pettingUntil;
  }
  get asleep(): boolean {
    return this.rest.kind === "asleep";
  }
  get awake(): boolean {
    return this.rest.kind === "awake";
  }
  get thinking(): boolean {
    return this.working.size > 0;
  }
  get awakeEnough(): boolean {
    return this.awake && !this.action && !this.dragging && this.melt === 0 && !this.thinking;
  }
  get calm(): boolean {
    return (
      this.awake &&
      !this.action &&
      !this.typing &&
      !this.dragging &&
      !this.petting &&
      this.melt === 0 &&
      !this.peeking &&
      !this.thinking &&
      !this.trip
    );
  }
  get still(): boolean {
    return this.particles.length === 0 && this.stillButParticles;
  }
  /** Asleep and still but for the Z's drifting up. */
  get stillAsleep(): boolean {
    const onlyZs = this.particles.every((p) => p.kind === "zSmall" || p.kind === "zBig");
    return this.asleep && onlyZs && this.stillButParticles;
  }
  private get stillButParticles(): boolean {
    return (
      !this.action &&
      !this.typing &&
      !this.dragging &&
      !this.petting &&
      this.melt === 0 &&
      !this.message &&
      !this.morphFrom &&
      !this.effect
    );
  }

  keyPressed(): void {
    this.lastKey = this.now;
    this.keyTimes.push(this.now);
    this.pawDown = this.nextPaw;
    this.nextPaw = 1 - this.nextPaw;
    this.pawUpAt = this.now + PAW_DOWN_SECONDS;
    this.litKey = Math.floor(this.random() * 22);
    this.wake();
  }

  rubbed(): void {
    const now = this.now;
    this.rubTimes.push(now);
    this.rubTimes = this.rubTimes.filter((t) => !(now - t > RUB_WINDOW));
    if (this.rubTimes.length >= 3) this.pettingUntil = now + PETTING_SECONDS;
  }

  clicked(): void {
    // A click on a shown message only dismisses it; its handler is for the bubble itself.
    if (this.message) {
      this.message = null;
      return;
    }
    this.start("jump");
    const kind: ParticleKind = this.random() < 0.5 ? "heart" : "star";
    this.add(kind, 14 + this.random() * 14, 9, { vy: -8, life: 0.9 });
    this.onSound("tap");
  }

  dragBegan(): void {
    this.dragging = true;
    this.action = null;
    this.melt = 0;
    this.pettingUntil = -1;
    this.rest = { kind: "awake" };
  }

  dragEnded(): void {
    this.dragging = false;
    this.dragVX = 0;
    this.start("land");
  }

  entrance(): void {
    this.start("drop");
  }

  changeShape(shape: ShapeId, morph = true): void {
    if (shape === this.shape) return;
    if (morph) {
      this.morphFrom = this.shape;
      this.morphStart = this.now;
    }
    this.shape = shape;
    this.rest = { kind: "awake" };
    this.melt = 0;
  }

  say(text: string, seconds = 6, options: { caption?: string; onClick?: () => void } = {}): void {
    this.message = { text, caption: options.caption, until: this.now + seconds, onClick: options.onClick };
    this.onSay?.(options.caption === undefined ? { text } : { caption: options.caption, text });
    this.wake();
  }

  dismissMessage(): (() => void) | undefined {
    const handler = this.message?.onClick;
    this.message = null;
    return handler;
  }

  celebrate(text: string, options: { caption?: string; sound?: string } = {}): void {
    this.say(text, 8, { caption: options.caption });
    this.start("jump", true);
    for (const [x, y] of [
      [8, 8],
      [21, 13],
      [34, 8],
    ]) {
      this.add("star", x, y, { vy: -5, life: 1.1 });
    }
    this.onSound(options.sound ?? "done");
  }

  /** `sound: null` keeps it silent; leaving `sound` out plays "alert". */
  attention(text: string, options: { caption?: string; seconds?: number; sound?: string | null } = {}): void {
    this.say(text, options.seconds ?? 20, { caption: options.caption });
    this.start("wiggle");
    if (options.sound === null) return;
    this.onSound(options.sound ?? "alert");
  }

  worry(text: string, caption?: string): void {
    this.say(text, 20, { caption });
    this.start("shiver");
    this.add("sweat", 34, 16, { vx: 6, vy: -6, ay: 30, life: 0.9 });
    this.onSound("alert");
  }

  workStarted(key: string): void {
    this.working.set(key, this.now);
    this.wake();
  }

  workEnded(key: string): void {
    this.working.delete(key);
  }

  weather(kind: EffectKind, seconds = 5): void {
    this.effect = { kind, until: this.now + seconds };
    if (kind === "cold") this.start("shiver");
  }

  wake(): void {
    if (this.asleep) this.start("wake");
    this.rest = { kind: "awake" };
  }

  start(kind: ActionKind, excited = false): void {
    this.action = { kind, start: this.now, excited };
    this.onAction?.(kind);
  }

  every(key: string, interval: number): boolean {
    const last = this.spawnClock.get(key) ?? -100;
    if (this.now - last < interval) return false;
    this.spawnClock.set(key, this.now);
    return true;
  }

  add(kind: ParticleKind, x: number, y: number, extra?: ParticleExtra): void {
    this.particles.push(makeParticle(kind, x, y, extra));
  }

  tick(dt: number): void {
    this.advanceClock(dt);
    const t = this.now;
    // In this order: each step draws on the random source in turn.
    this.stepKeys(t);
    this.stepRest(t);
    this.stepBlink(t);
    this.stepFidget(t);
    this.stepMelt(t, dt);
    this.endFinished(t);
    this.spawn();
    this.moveParticles(dt);
  }

  spawn(): void {
    const r = this.random;
    if (this.asleep && this.every("z", 1.8)) {
      this.zCount += 1;
      this.add(isOdd(this.zCount) ? "zSmall" : "zBig", 31, 13, { vx: 3, vy: -4, life: 2.6 });
    }
    if (this.petting && this.every("heart", 0.55)) {
      const x = 10 + r() * 21;
      this.add("heart", x, this.melt > 0.5 ? 20 : 11, { vx: r() * 4 - 2, vy: -7, life: 1.3 });
    }
    const hotTyping = this.overheated && this.typing;
    if (hotTyping && this.every("sweat", 0.4)) {
      const left = r() < 0.5;
      this.add("sweat", left ? 9 : 35, 18, { vx: left ? -10 : 10, vy: -12, ay: 45, life: 0.7 });
    }
    if (hotTyping && this.every("steam", 0.6)) {
      this.add("steam", 15 + r() * 12, 12, { vy: -6, life: 1 });
    }
    const effect = this.effect?.kind;
    if (effect === "rain" && this.every("rain", 0.08)) {
      this.add("rain", 2 + r() * 44, -2, { vy: 38, life: 1.2 });
    }
    if (effect === "snow" && this.every("snow", 0.3)) {
      const x = 2 + r() * 40;
      this.add("snow", x, -3, { vx: r() * 4 - 2, vy: 9, life: 4 });
    }
    if (effect === "hot" && this.every("sweat", 0.7)) {
      const left = r() < 0.5;
      this.add("sweat", left ? 10 : 34, 17, { vx: left ? -8 : 8, vy: -10, ay: 40, life: 0.7 });
    }
  }

  bubble(): Bubble | null {
    if (this.message) {
      const { caption, text } = this.message;
      return caption === undefined ? { text } : { caption, text };
    }
    if (this.thinking && !this.peeking) {
      return { text: ".".repeat((Math.floor(this.now / 0.4) % 3) + 1) };
    }
    if (this.timerText !== null) return { text: this.timerText };
    return null;
  }

  lookDirection(): Point {
    const dx = this.cursor.x - this.eyeCenter.x;
    const dy = this.cursor.y - this.eyeCenter.y;
    if (Math.abs(dx) < 20 && Math.abs(dy) < 20) return { x: 0, y: 0 };
    return {
      x: dx > LOOK_X ? 1 : dx < -LOOK_X ? -1 : 0,
      y: dy < -LOOK_Y ? -1 : dy > LOOK_Y ? 1 : 0,
    };
  }

  /**
   * The box around the pointer inside which `lookDirection` stays what it is (its edges may
   * belong to the next box; the small square around the eyes gives no other answer than the
   * middle one); infinite sides where it never changes.
   */
  lookCell(): { left: number; top: number; right: number; bottom: number } {
    const bounds = (d: number, centre: number, reach: number): [number, number] =>
      d > reach ? [centre + reach, Infinity] : d < -reach ? [-Infinity, centre - reach] : [centre - reach, centre + reach];
    const [left, right] = bounds(this.cursor.x - this.eyeCenter.x, this.eyeCenter.x, LOOK_X);
    const [top, bottom] = bounds(this.cursor.y - this.eyeCenter.y, this.eyeCenter.y, LOOK_Y);
    return { left, top, right, bottom };
  }

  pose(): Pose {
    const p = makePose({ shape: this.shape });
    this.poseBody(p);
    this.poseHands(p);
    this.poseFeelings(p);
    if (this.dragging) return this.poseDragged(p);
    if (this.trip && !this.typing && this.melt === 0) return this.poseOnTrip(p, this.trip);
    if (this.action) this.apply(this.action, p);
    return p;
  }

  apply(action: Action, p: Pose): void {
    const n = this.now - action.start;
    switch (action.kind) {
      case "jump":
      case "wake":
        if (action.kind === "wake" || action.excited) p.eyes = "sparkle";
        applyRow(JUMP_ROWS, n, p);
        break;
      case "hop":
        applyRow(HOP_ROWS, n, p);
        break;
      case "land":
        applyRow(LAND_ROWS, n, p);
        break;
      case "lookAround":
        p.lookY = 0;
        p.lookX = n < 0.7 ? -1 : n < 1.4 ? 1 : 0;
        break;
      case "wiggle":
        p.earTilt = Math.floor(n / 0.1) % 2 === 0 ? 1 : -1;
        break;
      case "shiver":
        p.dx = Math.floor(n / 0.06) % 2 === 0 ? 1 : 0;
        break;
      case "drop":
        if (n < 0.35) {
          p.dy = -24 + Math.floor((n / 0.35) * 24);
          squash(p, -1);
          p.paws = "dangle";
          p.shadow = p.shadow && n > 0.2;
        } else if (n < 0.45) squash(p, 3);
        else if (n < 0.55) squash(p, 1);
        else if (n < 0.65) squash(p, -1);
        else if (n < 0.8) p.eyes = "blink";
        else p.eyes = "open";
        break;
    }
    p.h = Math.max(6, p.h);
  }

  private stepKeys(t: number): void {
    this.keyTimes = this.keyTimes.filter((k) => t - k <= KEY_WINDOW);
    if (t > this.pawUpAt) this.pawDown = -1;
    const rate = this.keyTimes.length / KEY_WINDOW;
    if (this.typing && rate >= 6) {
      if (this.hotSince === null) this.hotSince = t;
      if (t - this.hotSince > 2.5) this.overheated = true;
    } else {
      this.hotSince = null;
      if (!this.typing || rate < 3.5) this.overheated = false;
    }
  }

  private stepBlink(t: number): void {
    if (t < this.blinkAt) return;
    this.blinkEnd = t + 0.13;
    this.blinkAt = this.random() < 0.2 ? t + 0.3 : t + 2.5 + this.random() * 3.5;
  }

  private stepFidget(t: number): void {
    if (this.calm && t >= this.fidgetAt) {
      this.start(FIDGETS[Math.floor(this.random() * FIDGETS.length)]);
      this.fidgetAt = t + 10 + this.random() * 14;
    } else if (!this.calm && this.fidgetAt < t + 6) {
      this.fidgetAt = t + 6;
    }
  }

  private stepMelt(t: number, dt: number): void {
    if (this.petting) {
      if (this.pettingSince === null) this.pettingSince = t;
      if (t - this.pettingSince > 3) this.melt = Math.min(1, this.melt + dt / 1.6);
      return;
    }
    this.pettingSince = null;
    if (this.melt > 0) {
      this.melt = Math.max(0, this.melt - dt / 0.5);
      if (this.melt === 0) this.start("hop");
    }
  }

  // Ends what has run its time: the action, the morph, the message, the effect, forgotten work.
  private endFinished(t: number): void {
    if (this.action && t - this.action.start > ACTION_SECONDS[this.action.kind]) this.action = null;
    if (this.morphFrom !== null && t - this.morphStart > MORPH_SECONDS) {
      this.morphFrom = null;
      this.start("hop");
    }
    if (this.message && t > this.message.until) this.message = null;
    if (this.effect && t > this.effect.until) this.effect = null;
    for (const [key, since] of this.working) {
      if (t - since > WORK_EXPIRES) this.working.delete(key);
    }
  }

  private moveParticles(dt: number): void {
    for (const p of this.particles) {
      p.age += dt;
      p.vy += p.ay * dt;
      p.x += p.vx * dt;
      p.y += p.vy * dt;
    }
    this.particles = this.particles.filter((p) => p.age <= p.life);
  }

  // The morph, the breath, the gaze and the eyes.
  private poseBody(p: Pose): void {
    const now = this.now;
    if (this.morphFrom !== null) {
      p.morphFrom = this.morphFrom;
      p.morph = round(Math.min(1, (now - this.morphStart) / MORPH_SECONDS) * 100);
    }
    const period = this.asleep ? 2.4 : 1.2;
    if (isOdd(Math.floor(now / (period / 2)))) p.h = 17;
    const look = this.lookDirection();
    p.lookX = look.x;
    p.lookY = look.y;
    p.eyes = this.awake ? (now < this.blinkEnd ? "blink" : "open") : this.asleep ? "closed" : "half";
  }

  // Paws on the keyboard while typing; looking up while an agent thinks.
  private poseHands(p: Pose): void {
    if (this.typing && !this.peeking) {
      p.paws = "keyboard";
      p.pawDown = this.pawDown;
      p.litKey = this.pawDown !== -1 ? this.litKey : -1;
      p.lookX = 0;
      p.lookY = 1;
      if (this.overheated) {
        p.eyes = "focus";
        p.blush = true;
      }
    } else if (this.thinking && this.awake) {
      p.lookY = -1;
      p.lookX = Math.floor(this.now / 1.6) % 2 === 0 ? 1 : -1;
    }
  }

  // Petted, melted, or hot weather.
  private poseFeelings(p: Pose): void {
    if (this.petting || this.melt > 0) {
      p.eyes = "happy";
      p.blush = true;
    }
    if (this.melt > 0) {
      p.w = 18 + round(this.melt * 6) * 2;
      p.h = 18 - round(this.melt * 11);
      p.earDrop = this.melt > 0.5 ? 1 : 0;
      p.paws = "feet";
    }
    if (this.effect?.kind === "hot") p.blush = true;
  }

  private poseDragged(p: Pose): Pose {
    p.w = 16;
    p.h = 21;
    p.earDrop = 3;
    // `|| 0` keeps a small leftward speed from giving -0.
    p.earTilt = Math.max(-2, Math.min(2, Math.trunc(this.dragVX / 250))) || 0;
    p.eyes = "open";
    p.lookX = 0;
    p.lookY = 0;
    p.mouth = true;
    p.paws = "dangle";
    p.shadow = false;
    return p;
  }

  private poseOnTrip(p: Pose, trip: Trip): Pose {
    const ph = ((trip.phase % 4) + 4) % 4;
    if (trip.kind === "walk") {
      p.step = ph;
      p.face = trip.face;
      p.lookX = trip.face;
      p.lookY = 0;
      if (isOdd(ph)) p.dy = -1;
    } else {
      p.climb = ph;
      p.lookY = -1;
      p.shadow = false;
    }
    if (p.eyes === "closed" || p.eyes === "half") p.eyes = "open";
    return p;
  }

  private stepRest(t: number): void {
    const rest = this.rest;
    if (rest.kind === "awake") {
      if (this.idleSeconds > DROWSY_IDLE && !this.thinking && !this.action && !this.dragging && this.melt === 0) {
        this.rest = { kind: "drowsy", since: t };
      }
    } else if (rest.kind === "drowsy") {
      if (this.idleSeconds < 1) this.rest = { kind: "awake" };
      else if (t - rest.since > FALL_ASLEEP_AFTER) this.rest = { kind: "asleep" };
    } else if (this.idleSeconds < 1) {
      this.wake();
    }
  }

  private advanceClock(dt: number): void {
    // A page that set `now` itself restarts the sum from there.
    if (this.now !== this.clockSum + this.clockError) {
      this.clockSum = this.now;
      this.clockError = 0;
    }
    const sum = this.clockSum + dt;
    this.clockError +=
      Math.abs(this.clockSum) >= Math.abs(dt) ? this.clockSum - sum + dt : dt - sum + this.clockSum;
    this.clockSum = sum;
    this.now = sum + this.clockError;
  }
}
