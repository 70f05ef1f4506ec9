// The keyboard feed: starting it, asking for its permission, and each key press it brings.

import { fireAndForget } from "../shared/fire-and-forget";
import { STRINGS } from "../shared/strings";
import { canNotify, markShown, shownToday } from "./notices";
import type { Pet } from "./pet";
import { drawFrame } from "./window";

const KEY_PERM_NOTICE = "key-perm";

/** One key press from the host's feed; never which key. */
export function onKey(pet: Pet): void {
  pet.stats.countStat("keys");
  pet.engine.keyPressed();
  drawFrame(pet);
}

export async function ensureKeys(pet: Pet, ask: boolean): Promise<void> {
  if (!pet.prefs.values.typing) return;
  if (await pet.host.keyPermission()) {
    pet.input.waitingForKeys = !(await pet.host.startKeys());
    return;
  }
  if (!ask) return;
  const s = STRINGS;
  if (await pet.ask(s.keyPermBody, s.keyPermTitle, s.keyPermOpen, s.later)) {
    await pet.host.requestKeyPermission();
    pet.input.waitingForKeys = true;
  }
}

/** Once a day, a bubble that offers to ask for the keyboard permission. */
export async function promptKeyPermission(pet: Pet): Promise<void> {
  if (!pet.prefs.values.typing) return;
  if (await pet.host.keyPermission()) return;
  if (shownToday(pet, KEY_PERM_NOTICE) || !canNotify(pet)) return;
  markShown(pet, KEY_PERM_NOTICE);
  pet.engine.say(STRINGS.keyPermTitle, 12, { onClick: () => fireAndForget(ensureKeys(pet, true)) });
  drawFrame(pet);
}
