// Everything the pet window's page holds: the engine, preferences and statistics, the window,
// input and clock state, the features still to come, and the few outside parts (host, shell
// window, DOM views, timers) that the page's operations reach through this record, so tests can
// put small fakes in their place.

import { Bitmap } from "../core/bitmap";
import { FRAME_H, FRAME_W } from "../core/body";
import { PetEngine, type Bubble, type Point } from "../core/engine";
import { FrameRenderer } from "../core/frame";
import { fireAndForget } from "../shared/fire-and-forget";
import type { hostCommands, petWindow, Position, WorkArea } from "../shared/host";
import { Prefs } from "../shared/prefs";
import { LiveStats } from "../shared/stats";
import { idleTray, idleUpdates, type Movement, type Timekeeping, type Tray, type Updates } from "./features";

export type HostCommands = typeof hostCommands;
export type PetWindowOps = typeof petWindow;

/** The canvas the frames go to. */
export interface CanvasView {
  paint(frame: Bitmap): void;
  setShownSize(w: number, h: number): void;
  /** Where the canvas is laid out in the window. */
  origin(): { x: number; y: number };
  setLabel(text: string): void;
  /** Sets the mouse cursor over the sprite: a PNG data URL with its hot spot, and a fallback. */
  setCursor(png: string, hotX: number, hotY: number, fallback: string): void;
  /** The picture as a PNG data URL. */
  encodePng(picture: Bitmap): string;
  /** The dump's picture with the bubble's strip drawn over its top, as a PNG data URL. */
  encodeDump(picture: Bitmap, bubble: Bubble | null): string;
}

/** The bubble element. Sizes are its laid-out box (padding in, outline shadow out). */
export interface BubbleView {
  show(caption: string, text: string): void;
  hide(): void;
  readonly shown: boolean;
  /** Lays the bubble out no wider than maxWidth (its lines wrap when they would be wider). */
  size(maxWidth: number): { w: number; h: number };
  place(left: number, top: number, tip: number): void;
  /** The box in window coordinates and the tail's offset from its left, or none while hidden. */
  box(): { left: number; top: number; w: number; h: number; tip: number } | null;
}

export interface SoundPlayer {
  /** Plays the sound from its beginning, cutting off its own play still going. */
  play(): Promise<void> | void;
}

export interface WindowState {
  unit: number;
  winW: number;
  winH: number;
  winPos: Position;
  /**
   * The page's own moves of its window, counted: a reading of the place asked for before the
   * latest move can come back after it and tells of a place the window has left.
   */
  moves: number;
  /** The window manager keeps the window where it stands: the page moves nothing by itself. */
  fixed: boolean;
  /** The place the page last asked for, none before its first move. */
  asked: Position | null;
  /**
   * How far the sprite is drawn from where the window stands: where the window manager keeps the
   * window inside the work area or the screen, the page draws the sprite where the window was
   * asked to stand (lower, for a peek), and `winPos` is that place.
   */
  sink: Position;
  winScale: number;
  primaryScale: number;
  peeking: boolean;
  fullscreenPeek: boolean;
  lastFrame: Bitmap;
  /** Makes the frames, keeping the last one's picture without particles. */
  frames: FrameRenderer;
  /** The key (`frameKey`) of the frame last drawn. */
  drawnPose: string;
  shownBubble: string;
  platform: string;
  area: AreaState;
  /** The size change under way, if any: the next one starts from the place it leaves. */
  sizing: Promise<void>;
}

/** The work area of the monitor the window is on, as the page last learnt it. */
export interface AreaState {
  known: WorkArea | null;
  /** Every monitor's work area: a bubble may reach across a seam onto the next one. */
  all: WorkArea[];
  asking: boolean;
  /** The window's position when it was last asked for. */
  askedAt: Position | null;
}

export interface DragStart {
  sx: number;
  sy: number;
  wx: number;
  wy: number;
  t: number;
}

export interface InputState {
  passThrough: boolean;
  pressing: boolean;
  dragStart: DragStart | null;
  dragMoved: boolean;
  dragSample: { x: number; t: number };
  /** The shell's pointer readings of this press: how many asked, the newest applied, the last. */
  dragReadings: { asked: number; applied: number; last: Promise<void> };
  /** Whether the window manager's own move carries this drag; a promise while the shell answers. */
  dragCarried: boolean | Promise<boolean>;
  lastCursor: Point;
  /** The feed's last reading as it came, physical pixels; null before the first. */
  lastPayload: Point | null;
  /** When the last reading came, the wall clock's milliseconds (for the debug dump); 0 before. */
  cursorAt: number;
  rubSign: Point;
  waitingForKeys: boolean;
}

export interface ClockState {
  lastTickAt: number;
  frameCount: number;
  secondCount: number;
  screenOff: boolean;
  /** How many engine seconds pass in one real second: above 1 only through the debug aid. */
  speed: number;
  /** Seconds the debug aid adds to the idle reading until the user is back; the last reading. */
  idleAhead: number;
  lastIdle: number;
}

/** What the page needs from around it; `createPet` fills the state. */
export interface PetDeps {
  host: HostCommands;
  win: PetWindowOps;
  emit(label: string, event: string, payload: unknown): Promise<void>;
  listen(event: string, handler: (payload: unknown) => void): Promise<unknown>;
  inShell: boolean;
  canvas: CanvasView;
  bubble: BubbleView;
  sounds: Record<string, SoundPlayer>;
  devicePixelRatio(): number;
  /** The page's monotonic clock, ms. */
  monotonic(): number;
  /** Wall-clock time for the calendar. */
  clock(): Date;
  later(ms: number, run: () => void): void;
  every(ms: number, run: () => void): void;
  showStage(): void;
  /** Draws the sprite and the bubble this far from their places in the window. */
  shiftStage(x: number, y: number): void;
  /** Asks a yes-or-no question in a native dialog; true when the user accepts. */
  ask(body: string, title: string, yes: string, no: string): Promise<boolean>;
  engine?: PetEngine;
  prefs?: Prefs;
  tray?: Tray;
  updates?: Updates;
  /** Builds the focus timer, breaks and daily notices over the finished pet record. */
  makeTimekeeping(pet: Pet): Timekeeping;
  /** Builds the trips and perching over the finished pet record. */
  makeMovement(pet: Pet): Movement;
}

export interface Pet extends PetDeps {
  engine: PetEngine;
  prefs: Prefs;
  tray: Tray;
  updates: Updates;
  timekeeping: Timekeeping;
  movement: Movement;
  stats: LiveStats;
  w: WindowState;
  input: InputState;
  tick: ClockState;
}

export function createPet(deps: PetDeps): Pet {
  const engine = deps.engine ?? new PetEngine();
  const pet: Pet = {
    ...deps,
    engine,
    prefs: deps.prefs ?? new Prefs(),
    tray: deps.tray ?? idleTray(),
    updates: deps.updates ?? idleUpdates(),
    // Set below, once the record they work on exists.
    timekeeping: null as unknown as Timekeeping,
    movement: null as unknown as Movement,
    // The clock is read through the record: the debug aid may move it.
    stats: new LiveStats(undefined, () => pet.clock()),
    w: {
      unit: 3,
      winW: 300,
      winH: 180,
      winPos: { x: 0, y: 0 },
      moves: 0,
      fixed: false,
      asked: null,
      sink: { x: 0, y: 0 },
      winScale: 1,
      primaryScale: 1,
      peeking: false,
      fullscreenPeek: false,
      lastFrame: new Bitmap(FRAME_W, FRAME_H),
      frames: new FrameRenderer(),
      drawnPose: "",
      shownBubble: "",
      platform: "macos",
      area: { known: null, all: [], asking: false, askedAt: null },
      sizing: Promise.resolve(),
    },
    input: {
      passThrough: true,
      pressing: false,
      dragStart: null,
      dragMoved: false,
      dragSample: { x: 0, t: 0 },
      dragReadings: { asked: 0, applied: 0, last: Promise.resolve() },
      dragCarried: false,
      lastCursor: { x: 0, y: 0 },
      lastPayload: null,
      cursorAt: 0,
      rubSign: { x: 0, y: 0 },
      waitingForKeys: false,
    },
    tick: { lastTickAt: deps.monotonic(), frameCount: 0, secondCount: 0, screenOff: false, speed: 1, idleAhead: 0, lastIdle: 0 },
  };
  pet.timekeeping = deps.makeTimekeeping(pet);
  pet.movement = deps.makeMovement(pet);
  pet.engine.onSound = (name) => playSound(pet, name);
  return pet;
}

/** Rewinds and plays a sound, unless sounds are off; a refused play is ignored. */
export function playSound(pet: Pet, name: string): void {
  if (!pet.prefs.values.sound) return;
  const player = Object.prototype.hasOwnProperty.call(pet.sounds, name) ? pet.sounds[name] : undefined;
  if (!player) return;
  try {
    fireAndForget(player.play());
  } catch {
    // The web view may refuse to play; the pet goes on silently.
  }
}

/** Where the sprite's top-left corner lies inside the window. */
export function spriteLeft(pet: Pet): number {
  return (pet.w.winW - FRAME_W * pet.w.unit) / 2;
}

export function spriteTop(pet: Pet): number {
  return pet.w.winH - FRAME_H * pet.w.unit;
}

/** Physical cursor pixels per logical one. */
export function cursorScale(pet: Pet): number {
  return pet.w.platform === "macos" ? pet.w.primaryScale : pet.w.winScale;
}
