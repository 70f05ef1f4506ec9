// The once-a-day notice log and whether a notice may appear now.

import { dayKey } from "../shared/stats";
import type { Pet } from "./pet";

export function shownToday(pet: Pet, id: string): boolean {
  const shown = pet.prefs.values.shown;
  return Object.prototype.hasOwnProperty.call(shown, id) && shown[id] === dayKey(pet.clock());
}

/** Bookkeeping: stored straight away, with no `prefs` event. */
export function markShown(pet: Pet, id: string): void {
  const next: Record<string, string> = { ...pet.prefs.values.shown };
  Object.defineProperty(next, id, { value: dayKey(pet.clock()), writable: true, enumerable: true, configurable: true });
  pet.prefs.set("shown", next);
}

/** Not while the pet types, thinks, sleeps or peeks, nor while its bubble shows anything. */
export function canNotify(pet: Pet): boolean {
  const e = pet.engine;
  return !e.typing && !e.thinking && !e.asleep && !pet.w.peeking && e.bubble() === null;
}
