// Changing preferences, the state and actions behind the pet's menus, and the reopen request.
// This page is the only writer of the preferences: every change the user can see comes here.

import type { ShapeId } from "../core/pose";
import { setColor } from "../core/palette";
import { fireAndForget } from "../shared/fire-and-forget";
import { setLanguage, STRINGS } from "../shared/strings";
import { ensureKeys } from "./keys";
import type { MenuActions, MenuState } from "./menu";
import type { Pet } from "./pet";
import { applySize, drawFrame, moveTo, prefsPayload, setPeeking } from "./window";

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
      fireAndForget(pet.tray.registerShortcuts());
      break;
    case "shape":
      pet.engine.changeShape(value as ShapeId);
      refreshTray(pet, true);
      break;
    case "size":
      // A perch target worked out for the old size would pull the pet off the window's edge.
      if (v.perch) pet.movement.perchSized();
      fireAndForget(applySize(pet).then(() => (v.perch ? pet.movement.pollPerch() : undefined)));
      break;
    case "hidden":
      fireAndForget(setPeeking(pet, Boolean(value) || pet.w.fullscreenPeek));
      refreshTray(pet);
      break;
    case "play":
      // The tray's menu gains or loses its play submenu at once.
      refreshTray(pet);
      break;
    case "typing":
      fireAndForget(value ? ensureKeys(pet, true) : pet.host.stopKeys());
      break;
    case "peekInFullscreen":
      if (!value && pet.w.fullscreenPeek) {
        pet.w.fullscreenPeek = false;
        if (!v.hidden) fireAndForget(setPeeking(pet, false));
      }
      break;
    case "perch":
      pet.movement.resetPerch();
      if (value) fireAndForget(pet.movement.pollPerch());
      else fireAndForget(moveTo(pet, v.position ?? { ...pet.w.winPos }));
      break;
    case "weatherCity":
      pet.timekeeping.dropWeather();
      if (value !== null && value !== undefined) fireAndForget(pet.timekeeping.refreshWeather(true));
      break;
  }
}

/** Stores the value, applies its effect, tells the settings and play windows, draws. */
export function setPref(pet: Pet, key: string, value: unknown): void {
  pet.prefs.set(key, value);
  sideEffect(pet, key, value);
  const payload = prefsPayload(pet);
  fireAndForget(pet.emit("settings", "prefs", payload));
  fireAndForget(pet.emit("play", "prefs", payload));
  drawFrame(pet);
}

export function menuState(pet: Pet): MenuState {
  const v = pet.prefs.values;
  return {
    shape: v.shape,
    hidden: v.hidden,
    timerRunning: pet.timekeeping.timerRunning(),
    update: pet.updates.known(),
    play: v.play,
  };
}

export function menuActions(pet: Pet): MenuActions {
  return {
    focus: (minutes) => pet.timekeeping.focus(minutes),
    stopFocus: () => pet.timekeeping.stopFocus(),
    shape: (id) => setPref(pet, "shape", id),
    toggleHidden: () => setPref(pet, "hidden", !pet.prefs.values.hidden),
    play: (tab) => fireAndForget(pet.host.openPlay(tab)),
    settings: () => fireAndForget(pet.host.openSettings()),
    update: () => fireAndForget(pet.updates.installUpdate()),
    quit: () => {
      // The counts since the last 30-second save go into the store, which is written at exit.
      pet.stats.saveStats(pet.prefs);
      fireAndForget(pet.host.quit());
    },
  };
}

/** Rebuilds the tray menu, and with withIcon its picture too; nothing outside the shell. */
export function refreshTray(pet: Pet, withIcon = false): void {
  if (!pet.inShell) return;
  const menu = pet.tray.buildMenu(menuState(pet), menuActions(pet));
  if (withIcon) pet.tray.update(menu, pet.tray.trayIconImage(pet.prefs.values.shape, pet.w.platform));
  else pet.tray.update(menu);
}

/** A second start of the program: bring the pet up and say so. */
export function onReopen(pet: Pet): void {
  if (pet.prefs.values.hidden) setPref(pet, "hidden", false);
  pet.engine.say(STRINGS.hereIAm, 3);
}
