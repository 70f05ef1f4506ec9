// The page's listeners: the host's events and the events from the settings and play windows.

import { fireAndForget } from "../shared/fire-and-forget";
import { onAgent } from "./agent";
import { onReopen, setPref } from "./control";
import { onDebug, recordHistory } from "./debug";
import { onCursor } from "./input";
import { ensureKeys, onKey } from "./keys";
import type { Pet } from "./pet";
import { drawFrame, homePosition, moveTo, prefsPayload, refreshPosition, sinkBy, storePosition } from "./window";

function record(payload: unknown): Record<string, unknown> {
  return payload !== null && typeof payload === "object" && !Array.isArray(payload) ? (payload as Record<string, unknown>) : {};
}

export function onSettingsHello(pet: Pet): void {
  // In this order, so the page has the preferences before the states that refer to them.
  fireAndForget(
    (async () => {
      await pet.emit("settings", "prefs", prefsPayload(pet));
      await pet.emit("settings", "shortcuts-ok", pet.tray.shortcutsOk());
      await pet.emit("settings", "update-state", pet.updates.state());
    })(),
  );
}

export function onPlayHello(pet: Pet): void {
  fireAndForget(pet.emit("play", "prefs", prefsPayload(pet)));
}

export function onSetPref(pet: Pet, payload: unknown): void {
  const p = record(payload);
  if (typeof p.key !== "string") return;
  setPref(pet, p.key, p.value);
}

export async function resetPosition(pet: Pet): Promise<void> {
  setPref(pet, "hidden", false);
  await moveTo(pet, await homePosition(pet));
  storePosition(pet);
  pet.engine.entrance();
}

export async function onAction(pet: Pet, payload: unknown): Promise<void> {
  const p = record(payload);
  switch (p.type) {
    case "reset-position":
      await resetPosition(pet);
      break;
    case "check-update":
      fireAndForget(pet.updates.checkUpdate("settings"));
      break;
    case "install-update":
      fireAndForget(pet.updates.installUpdate());
      break;
    case "say":
      if (typeof p.text === "string" && p.text !== "") pet.engine.say(p.text, 5);
      break;
    case "key-permission":
      fireAndForget(ensureKeys(pet, true));
      break;
  }
  drawFrame(pet);
}

/** Every listener but `debug`, registered when the page loads. */
export function listenAll(pet: Pet): void {
  const on = (event: string, handler: (payload: unknown) => void) => fireAndForget(pet.listen(event, handler));
  on("cursor", (p) => onCursor(pet, p));
  on("key", () => onKey(pet));
  on("reopen", () => onReopen(pet));
  on("agent", (p) => onAgent(pet, p));
  on("settings-hello", () => onSettingsHello(pet));
  on("play-hello", () => onPlayHello(pet));
  on("set-pref", (p) => onSetPref(pet, p));
  on("action", (p) => fireAndForget(onAction(pet, p)));
  onWindowMoved(pet);
}

/**
 * Every move of the window refreshes the page's position, except during a press on the sprite.
 * Listened to from the page's load on, so no move the window manager makes is missed (placing
 * the window when it is first shown, pushing it back on screen).
 */
export function onWindowMoved(pet: Pet): void {
  pet.win.onMoved((e) => {
    const there = atAskedPlace(pet, e.payload);
    // The window reached the place the sprite is drawn at (a drag carried it back on screen).
    if (there) sinkBy(pet, { x: 0, y: 0 });
    if (!pet.input.dragStart && !there) fireAndForget(refreshPosition(pet));
  });
}

/** The window stands where the page last put it: a walking pet need not read that back each step. */
function atAskedPlace(pet: Pet, payload: unknown): boolean {
  const p = record(payload);
  const s = pet.w.winScale || 1;
  return p.x === Math.round(pet.w.winPos.x * s) && p.y === Math.round(pet.w.winPos.y * s);
}

/** Registered once start-up has begun. */
export function listenDebug(pet: Pet): void {
  fireAndForget(recordHistory(pet));
  fireAndForget(pet.listen("debug", (p) => fireAndForget(onDebug(pet, p))));
}

