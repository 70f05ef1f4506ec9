// The page's start-up, in its fixed order.

import { setColor } from "../shared/palette";
import type { ShapeId } from "../shared/pose";
import { STRINGS, setLanguage } from "../shared/strings";
import { animationTick, everySecond, TICK_MS } from "./clock";
import { menuActions, menuState } from "./control";
import { applyPawCursor, ensureKeys, promptKeyPermission } from "./input";
import { movement, timekeeping, tray, updates } from "./later";
import type { Pet } from "./pet";
import { LiveStats } from "../shared/stats";
import { computeSize, drawFrame, homePosition, moveTo, refreshPosition, refreshWorkArea, setPeeking } from "./window";

const PERCH_POLL_MS = 250;

function start(p: Promise<unknown>): void {
  p.catch(() => {});
}

export async function startPet(pet: Pet): Promise<void> {
  const e = pet.engine;
  pet.w.platform = await pet.host.name();
  // A store that cannot be read leaves the defaults: the pet shows all the same.
  await pet.prefs.load().catch(() => {});
  const v = pet.prefs.values;
  setLanguage(v.language);
  pet.canvas.setLabel(STRINGS.appName);
  applyPawCursor(pet);
  setColor(v.color);
  pet.stats = new LiveStats(v.stats, pet.clock);
  pet.stats.rollDay();
  start(tray.registerShortcuts(pet));
  e.changeShape(v.shape as ShapeId, false);
  computeSize(pet);
  await pet.win.setSize(pet.w.winW, pet.w.winH);
  pet.w.winScale = await pet.win.scale();
  pet.w.primaryScale = await pet.win.primaryScale();
  await moveTo(pet, v.position ?? (await homePosition(pet)));
  start(refreshWorkArea(pet));
  await pet.win.clickThrough(true);
  await pet.win.show();
  // Where the window really stands once shown; a window manager's later placement comes as a
  // moved event (listened to since the page loaded).
  await refreshPosition(pet);
  if (pet.inShell) {
    const menu = tray.buildMenu(pet, menuState(pet), menuActions(pet));
    await tray.create(pet, tray.trayIconImage(pet, v.shape, pet.w.platform), menu);
  }
  if (v.hidden) await setPeeking(pet, true);
  else e.entrance();
  if (v.welcomed) {
    start(ensureKeys(pet, false));
    pet.later(9000, () => start(promptKeyPermission(pet)));
  } else {
    pet.prefs.set("welcomed", true);
    pet.later(1200, () => e.say(STRINGS.hello, 5));
    pet.later(3000, () => start(ensureKeys(pet, true)));
    pet.later(6500, () => e.say(pet.w.platform === "macos" ? STRINGS.whereSettingsMac : STRINGS.whereSettingsWindows, 7));
  }
  start(timekeeping.refreshWeather(pet, true));
  start(updates.checkUpdate(pet, "auto"));
  pet.every(TICK_MS, () => animationTick(pet));
  pet.every(1000, () => start(everySecond(pet)));
  pet.every(PERCH_POLL_MS, () => start(movement.pollPerch(pet)));
  pet.showStage();
  drawFrame(pet, true);
}
