// Changing preferences, the state and actions behind the pet's menus, and the reopen request.
// This page is the only writer of the preferences: every change the user can see comes here.

import type { ShapeId } from "../shared/pose";
import { setColor } from "../shared/palette";
import { setLanguage, STRINGS } from "../shared/strings";
import { ensureKeys } from "./input";
import { movement, timekeeping, tray, updates } from "./later";
import type { Pet } from "./pet";
import { applySize, drawFrame, moveTo, prefsPayload, setPeeking } from "./window";

export interface MenuState {
  shape: string;
  hidden: boolean;
  timerRunning: boolean;
  update: boolean;
  play: boolean;
}

export interface MenuActions {
  focus(minutes: number): void;
  stopFocus(): void;
  shape(id: string): void;
  toggleHidden(): void;
  play(tab: string): void;
  settings(): void;
  update(): void;
  quit(): void;
}

// Side effects are started, not waited for; one that fails ends alone.
function start(p: Promise<unknown> | void): void {
  if (p) p.catch(() => {});
}

function sideEffect(pet: Pet, key: string, value: unknown): void {
  const v = pet.prefs.values;
  switch (key) {
    case "language":
      setLanguage(String(value));
      refreshTray(pet);
      break;
    case "color":
      setColor(String(value));
      refreshTray(pet, true);
      break;
    case "shortcuts":
      start(tray.registerShortcuts(pet));
      break;
    case "shape":
      pet.engine.changeShape(value as ShapeId);
      refreshTray(pet, true);
      break;
    case "size":
      start(applySize(pet));
      break;
    case "hidden":
      start(setPeeking(pet, Boolean(value) || pet.w.fullscreenPeek));
      refreshTray(pet);
      break;
    case "typing":
      start(value ? ensureKeys(pet, true) : pet.host.stopKeys());
      break;
    case "peekInFullscreen":
      if (!value && pet.w.fullscreenPeek) {
        pet.w.fullscreenPeek = false;
        if (!v.hidden) start(setPeeking(pet, false));
      }
      break;
    case "perch":
      movement.resetPerch(pet);
      if (value) start(movement.pollPerch(pet));
      else start(moveTo(pet, v.position ?? { ...pet.w.winPos }));
      break;
    case "weatherCity":
      timekeeping.dropWeather(pet);
      if (value !== null && value !== undefined) start(timekeeping.refreshWeather(pet, true));
      break;
  }
}

/** Stores the value, applies its effect, tells the settings and play windows, draws. */
export function setPref(pet: Pet, key: string, value: unknown): void {
  pet.prefs.set(key, value);
  sideEffect(pet, key, value);
  const payload = prefsPayload(pet);
  start(pet.emit("settings", "prefs", payload));
  start(pet.emit("play", "prefs", payload));
  drawFrame(pet);
}

export function menuState(pet: Pet): MenuState {
  const v = pet.prefs.values;
  return {
    shape: v.shape,
    hidden: v.hidden,
    timerRunning: timekeeping.timerRunning(pet),
    update: updates.known(pet),
    play: v.play,
  };
}

export function menuActions(pet: Pet): MenuActions {
  return {
    focus: (minutes) => timekeeping.focus(pet, minutes),
    stopFocus: () => timekeeping.stopFocus(pet),
    shape: (id) => setPref(pet, "shape", id),
    toggleHidden: () => setPref(pet, "hidden", !pet.prefs.values.hidden),
    play: (tab) => start(pet.host.openPlay(tab)),
    settings: () => start(pet.host.openSettings()),
    update: () => start(updates.installUpdate(pet)),
    quit: () => start(pet.host.quit()),
  };
}

/** Rebuilds the tray menu, and with withIcon its picture too; nothing outside the shell. */
export function refreshTray(pet: Pet, withIcon = false): void {
  if (!pet.inShell) return;
  const menu = tray.buildMenu(pet, menuState(pet), menuActions(pet));
  if (withIcon) tray.update(pet, menu, tray.trayIconImage(pet, pet.prefs.values.shape, pet.w.platform));
  else tray.update(pet, menu);
}

/** A second start of the program: bring the pet up and say so. */
export function onReopen(pet: Pet): void {
  if (pet.prefs.values.hidden) setPref(pet, "hidden", false);
  pet.engine.say(STRINGS.hereIAm, 3);
}
