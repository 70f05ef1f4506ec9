// A pet window page for tests: the host, the shell window, the DOM views and the timers replaced
// by small recording fakes.

import { PetEngine } from "../core/engine";
import { Prefs } from "../shared/prefs";
import type { FrontWindow, Position, WorkArea } from "../shared/host";
import { PetMovement } from "./movement";
import { createPet, spriteLeft, spriteTop, type HostCommands, type Pet, type PetWindowOps } from "./pet";
import { PetTimekeeping } from "./timekeeping";

export interface FakeWorld {
  pet: Pet;
  /** Every host command and window call, in order, as "name args". */
  calls: string[];
  emitted: { label: string; event: string; payload: unknown }[];
  listeners: Map<string, (payload: unknown) => void>;
  sounds: string[];
  painted: number;
  /**
   * Every outline sent to the shell, how many of them asked for an answer, and what it answers:
   * whether it may cut the window.
   */
  shapes: number[][];
  shapeAsks: number;
  cut: boolean;
  /** The bubble's box; `maxWidth` is the last width the page allowed it. */
  bubble: { shown: boolean; caption: string; text: string; writes: number; w: number; h: number; left: number; top: number; tip: number; maxWidth: number };
  /** What the host answers; change before the call. */
  answers: { keyPermission: boolean; startKeys: boolean; idle: number; fullscreen: boolean; debug: boolean; platform: string };
  windowAt: Position;
  /** The window manager keeps the window where it stands and answers so (sway, weston). */
  fixed: boolean;
  /** The shell's answer to a drag: true once the window manager's own move let go. */
  carryDrag: () => Promise<boolean>;
  /** The shell's pointer reading, physical pixels; null: it has none and the event's counts. */
  cursor: () => Promise<Position | null>;
  workArea: WorkArea;
  /** Every monitor's work area; the one of `workArea` alone when unset. */
  workAreas?: WorkArea[];
  /** What `front_windows` answers, front to back. */
  frontWindows: FrontWindow[];
  timers: { at: number; run: () => void }[];
  repeating: { every: number; run: () => void }[];
  time: { mono: number; wall: Date };
  asked: string[];
  /** The page's window-moved listener, once registered. */
  moved?: () => void;
  /** The weather services: every URL asked, and the body (or failure) each one gets. */
  weather: { asked: string[]; answer: (url: string) => Promise<unknown> };
  /** Runs the pending one-shot timers due by ms after start. */
  runLater(ms: number): void;
}

export function fakeWorld(options: { ratio?: number; inShell?: boolean; random?: () => number } = {}): FakeWorld {
  const world = {} as FakeWorld;
  const calls: string[] = [];
  const call = (name: string, args?: unknown) => calls.push(args === undefined ? name : `${name} ${JSON.stringify(args)}`);
  world.calls = calls;
  world.emitted = [];
  world.listeners = new Map();
  world.sounds = [];
  world.painted = 0;
  world.shapes = [];
  world.shapeAsks = 0;
  world.cut = true;
  world.answers = { keyPermission: true, startKeys: true, idle: 0, fullscreen: false, debug: true, platform: "windows" };
  world.windowAt = { x: 0, y: 0 };
  world.fixed = false;
  world.carryDrag = async () => false;
  world.cursor = async () => null;
  world.workArea = { x: 0, y: 0, w: 800, h: 600 };
  world.frontWindows = [];
  world.timers = [];
  world.repeating = [];
  world.time = { mono: 1000, wall: new Date(2026, 2, 7, 14, 0, 0) };
  world.asked = [];
  world.weather = { asked: [], answer: () => Promise.reject(new Error("no network")) };
  world.bubble = { shown: false, caption: "", text: "", writes: 0, w: 100, h: 30, left: 0, top: 0, tip: 0, maxWidth: Infinity };

  const answer = <T>(name: string, value: () => T) => async () => {
    call(name);
    return value();
  };
  const host: HostCommands = {
    name: answer("platform_name", () => world.answers.platform),
    keyPermission: answer("key_permission", () => world.answers.keyPermission),
    requestKeyPermission: answer("request_key_permission", () => undefined),
    startKeys: answer("start_keys", () => world.answers.startKeys),
    stopKeys: answer("stop_keys", () => undefined),
    idleSeconds: answer("idle_seconds", () => world.answers.idle),
    cursorQuiet: async (at, rect) => void call("cursor_quiet", { at, rect }),
    fullscreenActive: answer("fullscreen_active", () => world.answers.fullscreen),
    screenOff: answer("screen_off", () => false),
    frontWindows: answer("front_windows", () => world.frontWindows.map((r) => ({ ...r }))),
    agentsStatus: answer("agents_status", () => []),
    agentLink: async (id) => void call("agent_link", id),
    agentUnlink: async (id) => void call("agent_unlink", id),
    openSettings: answer("open_settings", () => undefined),
    openPlay: async (tab) => void call("open_play", tab),
    appReplaceable: answer("app_replaceable", () => true),
    quit: answer("quit", () => undefined),
    debugEnabled: answer("debug_enabled", () => world.answers.debug),
    debugWrite: async (name, data) => void call("debug_write", { name, size: data.length }),
  };
  const win: PetWindowOps = {
    scale: async () => 1,
    primaryScale: async () => 1,
    position: async () => ({ ...world.windowAt }),
    cursor: () => world.cursor(),
    setPosition: async (x, y) => {
      call("set_position", { x, y });
      if (!world.fixed) world.windowAt = { x, y };
    },
    place: async (x, y) => {
      call("set_position", { x, y });
      if (world.fixed) return false;
      world.windowAt = { x, y };
      return true;
    },
    startDragging: () => {
      call("start_dragging");
      return world.carryDrag();
    },
    setSize: async (w, h) => void call("set_size", { w, h }),
    show: async () => void call("show"),
    clickThrough: async (flag) => void call("click_through", flag),
    setShape: async (rects) => {
      world.shapes.push(rects);
      world.shapeAsks += 1;
      return world.cut;
    },
    sendShape: (rects) => void world.shapes.push(rects),
    onMoved: (handler) => {
      call("on_moved");
      world.moved = () => handler({ event: "window-moved", id: 1, payload: { ...world.windowAt } });
    },
    workArea: async () => {
      call("work_area");
      return { ...world.workArea };
    },
    workAreas: async () => (world.workAreas ?? [world.workArea]).map((a) => ({ ...a })),
  };
  const b = world.bubble;
  world.pet = createPet({
    host,
    win,
    emit: async (label, event, payload) => void world.emitted.push({ label, event, payload }),
    listen: async (event, handler) => void world.listeners.set(event, handler),
    inShell: options.inShell ?? true,
    canvas: {
      paint: () => void (world.painted += 1),
      setShownSize: (w, h) => call("canvas_size", { w, h }),
      origin: () => ({ x: spriteLeft(world.pet), y: spriteTop(world.pet) }),
      setLabel: (t) => call("label", t),
      setCursor: (_png, x, y, fallback) => call("cursor", { x, y, fallback }),
      encodePng: (p) => `png:${p.width}x${p.height}`,
      encodeDump: (p) => `dump:${p.width}x${p.height}`,
    },
    bubble: {
      show: (caption, text) => {
        Object.assign(b, { shown: true, caption, text, writes: b.writes + 1 });
      },
      hide: () => void (b.shown = false),
      get shown() {
        return b.shown;
      },
      size: (maxWidth) => {
        b.maxWidth = maxWidth;
        return { w: b.w, h: b.h };
      },
      place: (left, top, tip) => void Object.assign(b, { left, top, tip }),
      box: () => (b.shown ? { left: b.left, top: b.top, w: b.w, h: b.h, tip: b.tip } : null),
    },
    sounds: Object.fromEntries(
      ["tap", "done", "alert", "timer"].map((name) => [
        name,
        { play: () => void world.sounds.push(name) },
      ]),
    ),
    devicePixelRatio: () => options.ratio ?? 1,
    monotonic: () => world.time.mono,
    clock: () => world.time.wall,
    later: (ms, run) => void world.timers.push({ at: ms, run }),
    every: (ms, run) => void world.repeating.push({ every: ms, run }),
    showStage: () => call("show_stage"),
    shiftStage: (x, y) => call("shift_stage", { x, y }),
    ask: async (_body, title) => {
      world.asked.push(title);
      return true;
    },
    engine: new PetEngine(options.random ?? (() => 0.5)),
    prefs: new Prefs(),
    makeTimekeeping: (pet) =>
      new PetTimekeeping(pet, (url) => {
        world.weather.asked.push(url);
        return world.weather.answer(url);
      }),
    makeMovement: (p) => new PetMovement(p),
  });
  world.runLater = (ms) => {
    // Taken out first: a timer set by one that runs waits for the next call.
    const due = world.timers.filter((t) => t.at <= ms);
    world.timers = world.timers.filter((t) => t.at > ms);
    for (const t of due) t.run();
  };
  return world;
}

/** Lets every pending promise callback run. */
export async function settle(): Promise<void> {
  for (let i = 0; i < 20; i++) await Promise.resolve();
}
