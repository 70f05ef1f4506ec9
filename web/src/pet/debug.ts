// The debug aid: hook messages with a `debug` key, acted on only while the host's debug folder
// is set, and the dump of the pet's picture and state into that folder.

import { Bitmap } from "../core/bitmap";
import { FRAME_H, FRAME_W } from "../core/body";
import { lookupText } from "../shared/strings";
import { setPref } from "./control";
import { cursorScale, type Pet } from "./pet";
import { bubbleOnScreen, drawFrame } from "./window";

/** The dump's picture: the frame three times over, under a strip for the bubble. */
export const DUMP_W = 144;
export const DUMP_H = 176;
const DUMP_SCALE = 3;
const DUMP_GROUND = [0x8c, 0x94, 0x99, 255] as const;
// Long enough to look at a bubble `say` shows, on a loaded machine too (a new one replaces it).
const SAY_SECONDS = 60;
// As the focus shortcut starts it.
const FOCUS_MINUTES = 25;
const MAX_SPEED = 20;
// The newest bubbles and actions the dump lists: a test reads what was said and done from here,
// however briefly it showed.
const SAID_KEPT = 32;

/** What `pref` sets: "key=text", "true"/"false" as booleans; none without a key. */
export function parsePrefValue(value: string): { key: string; value: unknown } | null {
  const at = value.indexOf("=");
  if (at <= 0) return null;
  const key = value.slice(0, at);
  const text = value.slice(at + 1).split("=")[0];
  return { key, value: text === "true" ? true : text === "false" ? false : text };
}

/** Draws the frame scaled by 3 at (0, 44) on the grey ground; the bubble strip is drawn by the view. */
export function dumpPicture(frame: Bitmap): Bitmap {
  const out = new Bitmap(DUMP_W, DUMP_H);
  out.fill(0, 0, DUMP_W, DUMP_H, DUMP_GROUND);
  const top = DUMP_H - FRAME_H * DUMP_SCALE;
  for (let y = 0; y < FRAME_H * DUMP_SCALE; y++) {
    for (let x = 0; x < FRAME_W * DUMP_SCALE; x++) {
      const i = (Math.floor(y / DUMP_SCALE) * FRAME_W + Math.floor(x / DUMP_SCALE)) * 4;
      const a = frame.data[i + 3];
      if (a === 0) continue;
      // The canvas shows the frame over the ground; blend as it would.
      const o = ((top + y) * DUMP_W + x) * 4;
      for (let k = 0; k < 3; k++) out.data[o + k] = Math.round((frame.data[i + k] * a + out.data[o + k] * (255 - a)) / 255);
      out.data[o + 3] = 255;
    }
  }
  return out;
}

/** Moves the page's wall clock by that many seconds from here on: a day's end, a timer's end. */
export function moveClock(pet: Pet, seconds: number): void {
  const base = pet.clock;
  pet.clock = () => new Date(base().getTime() + seconds * 1000);
}

function round(v: number): number {
  return Math.floor(v + 0.5);
}

/** A bubble `say` showed: its number since the record began (from 1), the engine's time and the
 * wall clock's (ms), to set beside what a test did when. */
interface Said {
  n: number;
  at: number;
  ms: number;
  caption?: string;
  text: string;
}

/** What the pet has said while the debug aid is on, oldest first. */
const said = new WeakMap<Pet, Said[]>();

/** An action the pet started (a jump lasts well under a second): its number from 1, its kind, the wall clock's ms. */
interface Acted {
  n: number;
  kind: string;
  ms: number;
}

const acted = new WeakMap<Pet, Acted[]>();

/** Starts the records of bubbles and actions, only while the host's debug folder is set. */
export async function recordHistory(pet: Pet): Promise<void> {
  if (!(await pet.host.debugEnabled())) return;
  const list: Said[] = [];
  said.set(pet, list);
  let count = 0;
  pet.engine.onSay = (bubble) => {
    list.push({ n: ++count, at: round(pet.engine.now * 1000) / 1000, ms: Date.now(), ...bubble });
    if (list.length > SAID_KEPT) list.shift();
  };
  const actions: Acted[] = [];
  acted.set(pet, actions);
  let actionCount = 0;
  pet.engine.onAction = (kind) => {
    actions.push({ n: ++actionCount, kind, ms: Date.now() });
    if (actions.length > SAID_KEPT) actions.shift();
  };
}

export async function stateRecord(pet: Pet): Promise<Record<string, unknown>> {
  const e = pet.engine;
  const w = pet.w;
  const perch = pet.movement.perchState();
  return {
    win: {
      winPos: w.winPos,
      fixed: w.fixed,
      sink: w.sink,
      winW: w.winW,
      winH: w.winH,
      unit: w.unit,
      winScale: w.winScale,
      primaryScale: w.primaryScale,
      cursorScale: cursorScale(pet),
    },
    passThrough: pet.input.passThrough,
    cursor: e.cursor,
    cursorAt: pet.input.cursorAt,
    peeking: w.peeking,
    petting: e.petting,
    action: e.action?.kind ?? null,
    rest: e.rest.kind,
    keyPermission: await pet.host.keyPermission(),
    waitingForKeys: pet.input.waitingForKeys,
    shortcutsOk: pet.tray.shortcutsOk(),
    wander: {
      can: pet.movement.canWander(),
      trip: pet.movement.tripPlan() ?? null,
      nextTripAt: pet.movement.nextTripAt(),
      now: round(e.now),
    },
    perch: { can: pet.movement.canPerch(), rect: perch.rect ?? null, to: perch.to ?? null, ratio: perch.ratio },
    updateError: pet.updates.errorText,
    bubble: e.bubble(),
    said: said.get(pet) ?? [],
    acted: acted.get(pet) ?? [],
    working: [...e.working.keys()],
    effect: e.effect?.kind ?? null,
    bubbleBox: bubbleOnScreen(pet),
    workArea: w.area.known,
    shape: e.shape,
    stats: pet.stats.record,
    prefs: pet.prefs.values,
  };
}

export async function dump(pet: Pet): Promise<void> {
  const png = pet.canvas.encodeDump(dumpPicture(pet.w.lastFrame), pet.engine.bubble());
  await pet.host.debugWrite("pet.png", png);
  await pet.host.debugWrite("state.json", JSON.stringify(await stateRecord(pet), null, 2));
}

function text(v: unknown): string {
  return typeof v === "string" ? v : v === null || v === undefined ? "" : String(v);
}

// The number a debug aid was given, or null for none or a text that is no number.
function givenNumber(value: string): number | null {
  const n = Number(value);
  return value && Number.isFinite(n) ? n : null;
}

type DebugAid = (pet: Pet, value: string) => unknown;

// The aids of the `debug` hook message, by its `debug` field; `value` is its value as text.
const DEBUG_AIDS: Record<string, DebugAid> = {
  shape: (pet, value) => value && setPref(pet, "shape", value),
  size: (pet, value) => {
    // A text that is no number would leave the window without a size.
    const size = givenNumber(value);
    if (size !== null) setPref(pet, "size", size);
  },
  pref: (pet, value) => {
    const parsed = value ? parsePrefValue(value) : null;
    if (parsed) setPref(pet, parsed.key, parsed.value);
  },
  "check-update": (pet) => pet.updates.checkUpdate("settings"),
  "install-update": (pet) => pet.updates.installUpdate(),
  "open-settings": (pet) => pet.host.openSettings(),
  // The settings page's own aid: the pane to show, then a dump of its layout.
  settings: (pet, value) => pet.emit("settings", "settings-debug", value),
  // As the settings page asks for one ("reset-position"), through the same event.
  action: (pet, value) => value && pet.emit("pet", "action", { type: value }),
  "open-play": (pet, value) => pet.host.openPlay(value || "ladder"),
  trip: (pet, value) => pet.movement.startTrip(value || "walk"),
  speed: (pet, value) => {
    // Lets a test see a trip through without waiting for it at the pet's own pace.
    const speed = givenNumber(value);
    if (speed !== null && speed >= 1 && speed <= MAX_SPEED) pet.tick.speed = speed;
  },
  replaceable: async (pet) => {
    pet.updates.errorText = "replaceable=" + String(await pet.host.appReplaceable());
  },
  say: (pet, value) => {
    // A text of the current table by its key, as the pet would say it.
    const said = value ? lookupText(value) : undefined;
    if (!said) return;
    pet.engine.say(said, SAY_SECONDS);
    drawFrame(pet);
  },
  idle: (pet, value) => {
    // As if the user had been away that much longer: the pet dozes off without the wait.
    const seconds = givenNumber(value);
    if (seconds !== null && seconds >= 0) pet.tick.idleAhead = seconds;
  },
  clock: (pet, value) => {
    const seconds = givenNumber(value);
    if (seconds !== null) moveClock(pet, seconds);
  },
  focus: (pet, value) => {
    const minutes = value ? Number(value) : FOCUS_MINUTES;
    if (Number.isInteger(minutes) && minutes > 0) pet.timekeeping.focus(minutes);
  },
  "stop-focus": (pet) => pet.timekeeping.stopFocus(),
  "refresh-weather": (pet) => pet.timekeeping.refreshWeather(false),
  dump: (pet) => dump(pet),
  // For the play window's own debug aid.
  play: (pet, value) => pet.emit("play", "debug", value),
};

export async function onDebug(pet: Pet, payload: unknown): Promise<void> {
  if (!(await pet.host.debugEnabled())) return;
  const p = (payload !== null && typeof payload === "object" ? payload : {}) as Record<string, unknown>;
  const aid = typeof p.debug === "string" && Object.hasOwn(DEBUG_AIDS, p.debug) ? DEBUG_AIDS[p.debug] : undefined;
  await aid?.(pet, text(p.value));
}
