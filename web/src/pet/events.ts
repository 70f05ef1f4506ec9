// The page's listeners: the host's events and the events from the settings and play windows.

import { setPref } from "./control";
import { onAgent } from "./agent";
import { onDebug } from "./debug";
import { ensureKeys, onCursor, onKey } from "./input";
import { tray, updates } from "./later";
import type { Pet } from "./pet";
import { onReopen } from "./control";
import { drawFrame, homePosition, moveTo, prefsPayload, refreshPosition } from "./window";

function start(p: Promise<unknown> | void): void {
  if (p) p.catch(() => {});
}

function record(payload: unknown): Record<string, unknown> {
  return payload !== null && typeof payload === "object" && !Array.isArray(payload) ? (payload as Record<string, unknown>) : {};
}

export function onSettingsHello(pet: Pet): void {
  // In this order, so the page has the preferences before the states that refer to them.
  start(
    (async () => {
      await pet.emit("settings", "prefs", prefsPayload(pet));
      await pet.emit("settings", "shortcuts-ok", tray.shortcutsOk(pet));
      await pet.emit("settings", "update-state", updates.state(pet));
    })(),
  );
}

export function onPlayHello(pet: Pet): void {
  start(pet.emit("play", "prefs", prefsPayload(pet)));
}

export function onSetPref(pet: Pet, payload: unknown): void {
  const p = record(payload);
  if (typeof p.key !== "string") return;
  setPref(pet, p.key, p.value);
}

export async function resetPosition(pet: Pet): Promise<void> {
  setPref(pet, "hidden", false);
  await moveTo(pet, await homePosition(pet));
  pet.prefs.set("position", { x: pet.w.winPos.x, y: pet.w.winPos.y });
  pet.engine.entrance();
}

export async function onAction(pet: Pet, payload: unknown): Promise<void> {
  const p = record(payload);
  switch (p.type) {
    case "reset-position":
      await resetPosition(pet);
      break;
    case "check-update":
      start(updates.checkUpdate(pet, "settings"));
      break;
    case "install-update":
      start(updates.installUpdate(pet));
      break;
    case "say":
      if (typeof p.text === "string" && p.text !== "") pet.engine.say(p.text, 5);
      break;
    case "key-permission":
      start(ensureKeys(pet, true));
      break;
  }
  drawFrame(pet);
}

/** Every listener but `debug`, registered when the page loads. */
export function listenAll(pet: Pet): void {
  const on = (event: string, handler: (payload: unknown) => void) => start(pet.listen(event, handler));
  on("cursor", (p) => onCursor(pet, p));
  on("key", () => onKey(pet));
  on("reopen", () => onReopen(pet));
  on("agent", (p) => onAgent(pet, p));
  on("settings-hello", () => onSettingsHello(pet));
  on("play-hello", () => onPlayHello(pet));
  on("set-pref", (p) => onSetPref(pet, p));
  on("action", (p) => start(onAction(pet, p)));
  onWindowMoved(pet);
}

/**
 * Every move of the window refreshes the page's position, except during a press on the sprite.
 * Listened to from the page's load on, so no move the window manager makes is missed (placing
 * the window when it is first shown, pushing it back on screen).
 */
export function onWindowMoved(pet: Pet): void {
  pet.win.onMoved(() => {
    if (!pet.input.dragStart) start(refreshPosition(pet));
  });
}

/** Registered once start-up has begun. */
export function listenDebug(pet: Pet): void {
  start(pet.listen("debug", (p) => start(onDebug(pet, p))));
}

