// The page's start-up, in its fixed order.

import { setColor } from "../core/palette";
import type { ShapeId } from "../core/pose";
import { fireAndForget } from "../shared/fire-and-forget";
import { LiveStats } from "../shared/stats";
import { STRINGS, setLanguage } from "../shared/strings";
import { animationTick, everySecond, TICK_MS } from "./clock";
import { menuActions, menuState } from "./control";
import { applyPawCursor, readRestingCursor } from "./input";
import { ensureKeys, promptKeyPermission } from "./keys";
import type { Pet } from "./pet";
import { computeSize, drawFrame, homePosition, moveTo, refreshPosition, refreshWorkArea, setPeeking } from "./window";

const PERCH_POLL_MS = 250;
// The first start's welcome: its second bubble shows from 6.5 s for 7 s.
const WELCOME_MS = 13_500;

export async function startPet(pet: Pet): Promise<void> {
  const e = pet.engine;
  // Calls that do not wait on each other's answers go out together: the host takes them in the
  // order they are made.
  const [platform] = await Promise.all([
    pet.host.name(),
    // A store that cannot be read leaves the defaults: the pet shows all the same.
    pet.prefs.load().catch(() => {}),
  ]);
  pet.w.platform = platform;
  const v = pet.prefs.values;
  setLanguage(v.language);
  pet.canvas.setLabel(STRINGS.appName);
  applyPawCursor(pet);
  setColor(v.color);
  pet.stats = new LiveStats(v.stats, () => pet.clock());
  pet.stats.rollDay();
  fireAndForget(pet.tray.registerShortcuts());
  e.changeShape(v.shape as ShapeId, false);
  computeSize(pet);
  const [, winScale, primaryScale, position] = await Promise.all([
    pet.win.setSize(pet.w.winW, pet.w.winH),
    pet.win.scale(),
    pet.win.primaryScale(),
    v.position ?? homePosition(pet),
  ]);
  pet.w.winScale = winScale;
  pet.w.primaryScale = primaryScale;
  await moveTo(pet, position);
  fireAndForget(refreshWorkArea(pet));
  await Promise.all([pet.win.clickThrough(true), pet.win.show()]);
  // Asked again once shown: a window manager places a window as it first maps it (openbox pushes
  // one that overlaps a screen edge inside), but moves a shown one where it is asked, so the pet
  // stands where it was left, and at first at the home place that "reset position" gives.
  await moveTo(pet, position);
  // Where the window really stands once shown; a window manager's later placement comes as a
  // moved event (listened to since the page loaded).
  await refreshPosition(pet);
  await readRestingCursor(pet);
  if (pet.inShell) {
    // Not awaited: the tray's library and its bus take a while, and the first frame waits for
    // nothing. Later changes to the tray queue behind its creation.
    const menu = pet.tray.buildMenu(menuState(pet), menuActions(pet));
    fireAndForget(pet.tray.create(pet.tray.trayIconImage(v.shape, pet.w.platform), menu));
  }
  if (v.hidden) await setPeeking(pet, true);
  else e.entrance();
  if (v.welcomed) {
    fireAndForget(ensureKeys(pet, false));
    pet.later(9000, () => fireAndForget(promptKeyPermission(pet)));
  } else {
    pet.prefs.set("welcomed", true);
    pet.later(1200, () => e.say(STRINGS.hello, 5));
    pet.later(3000, () => fireAndForget(ensureKeys(pet, true)));
    pet.later(6500, () => e.say(pet.w.platform === "macos" ? STRINGS.whereSettingsMac : STRINGS.whereSettingsWindows, 7));
    // An update found meanwhile is offered once the welcome has been read, not under it.
    pet.updates.holdOffer(WELCOME_MS);
  }
  fireAndForget(pet.timekeeping.refreshWeather(true));
  fireAndForget(pet.updates.checkUpdate("auto"));
  pet.every(TICK_MS, () => animationTick(pet));
  pet.every(1000, () => fireAndForget(everySecond(pet)));
  pet.every(PERCH_POLL_MS, () => fireAndForget(pet.movement.pollPerch()));
  pet.showStage();
  drawFrame(pet, true);
}
