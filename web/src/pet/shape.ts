// Tells the shell the window's drawn outline, only when it changed: the shell cuts the window
// to it where no compositor gives true transparency.

import { drawnOutline, type Outline } from "./outline";
import type { Pet } from "./pet";

// The last outline sent, as text; none before the first.
const sent = new WeakMap<Pet, string>();

export function currentOutline(pet: Pet): Outline {
  // Where the canvas really is, so the cut follows what is drawn even if the window's size is off.
  const at = pet.canvas.origin();
  return drawnOutline({
    frame: pet.w.lastFrame,
    unit: pet.w.unit,
    spriteLeft: at.x,
    spriteTop: at.y,
    bubble: pet.bubble.shown ? pet.bubble.box() : null,
    winW: pet.w.winW,
    winH: pet.w.winH,
  });
}

/** Sends the outline when it differs from the last one sent. */
export function syncShape(pet: Pet): void {
  const outline = currentOutline(pet);
  const key = outline.join(",");
  if (sent.get(pet) === key) return;
  sent.set(pet, key);
  pet.win.setShape(outline).catch(() => {
    // Sent again with the next frame.
    if (sent.get(pet) === key) sent.delete(pet);
  });
}
