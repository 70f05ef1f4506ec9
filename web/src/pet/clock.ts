// The page's clock: the animation tick and the every-second task.

import { fireAndForget } from "../shared/fire-and-forget";
import { STRINGS } from "../shared/strings";
import type { ClockState, Pet } from "./pet";
import { followPointer } from "./input";
import { syncQuiet } from "./quiet";
import { drawFrame, refreshWorkArea, setPeeking } from "./window";

export const TICK_MS = 1000 / 12;
// A throttled or suspended page must not make the engine's clock jump.
const MAX_STEP = 0.25;

/** Counts a tick that may be left out; true for every third. */
function thirdTick(c: ClockState): boolean {
  c.frameCount += 1;
  return c.frameCount % 3 === 0;
}

export function animationTick(pet: Pet): void {
  const now = pet.monotonic();
  const c = pet.tick;
  const e = pet.engine;
  const alone = pet.input.passThrough && !pet.movement.tripPlan() && !pet.movement.perchAway();
  const slowed = e.still && alone;
  // A still pet away from the pointer steps every third tick; the skipped time goes into that step.
  if (slowed && !thirdTick(c)) return;
  const dt = Math.min(MAX_STEP, (now - c.lastTickAt) / 1000) * c.speed;
  e.tick(dt);
  c.lastTickAt = now;
  if (pet.movement.tripPlan()) fireAndForget(pet.movement.stepTrip(dt));
  if (pet.prefs.values.perch) pet.movement.followPerch(dt);
  // Its Z's drift a pixel in about a quarter of a second: drawn as often as a still pet's breath,
  // each where it really is then.
  if (!slowed && alone && e.stillAsleep && !thirdTick(c)) return;
  drawFrame(pet);
  followPointer(pet);
  syncQuiet(pet);
}

/** The host's idle reading, plus what the debug aid added while the reading keeps growing. */
function idleReading(c: ClockState, reading: number): number {
  if (reading < c.lastIdle) c.idleAhead = 0;
  c.lastIdle = reading;
  return reading + c.idleAhead;
}

export async function everySecond(pet: Pet): Promise<void> {
  const c = pet.tick;
  c.secondCount += 1;
  const n = () => c.secondCount;
  const v = pet.prefs.values;
  const e = pet.engine;

  const idle = idleReading(c, await pet.host.idleSeconds());
  e.idleSeconds = idle;
  pet.timekeeping.phaseEnd();
  pet.timekeeping.timerText();
  pet.timekeeping.breakCounter(idle);
  if (!c.screenOff) {
    if (idle < 30) pet.stats.countStat("activeSeconds");
    if (idle < 180) pet.stats.countStat("presentSeconds");
  }
  if (n() % 30 === 0) pet.stats.saveStats(pet.prefs);
  if (n() % 5 === 0) c.screenOff = await pet.host.screenOff();
  // A panel that comes, goes or moves while a bubble shows.
  if (n() % 5 === 0 && pet.bubble.shown) fireAndForget(refreshWorkArea(pet));
  if (n() % 30 === 0) pet.w.primaryScale = await pet.win.primaryScale();
  pet.timekeeping.breakReminder();
  if (n() % 2 === 0 && v.peekInFullscreen) {
    const fs = await pet.host.fullscreenActive();
    if (fs !== pet.w.fullscreenPeek) {
      pet.w.fullscreenPeek = fs;
      if (!pet.prefs.values.hidden) await setPeeking(pet, fs);
    }
  }
  if (pet.input.waitingForKeys && n() % 2 === 0) {
    if ((await pet.host.keyPermission()) && (await pet.host.startKeys())) {
      pet.input.waitingForKeys = false;
      e.say(STRINGS.typingOn, 5);
    }
  }
  if (n() % 30 === 0) {
    pet.timekeeping.showGreeting(idle);
    pet.timekeeping.showWeatherNotice();
  }
  if (n() % 600 === 0) fireAndForget(pet.timekeeping.refreshWeather(false));
  if (n() % 3600 === 0) fireAndForget(pet.updates.checkUpdate("auto"));
  await pet.movement.keepInside();
  if (!pet.movement.tripPlan() && pet.movement.canWander() && e.now >= pet.movement.nextTripAt()) {
    fireAndForget(pet.movement.startTrip());
  }
}
