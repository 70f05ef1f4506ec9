// Tells the shell the window's drawn outline, only when it changed: the shell cuts the window
// to it where no compositor gives true transparency.

import { drawnOutline, type Outline } from "./outline";
import type { Pet } from "./pet";

interface Sent {
  /** The outline sent, as text. */
  outline: string;
  /** What it was made from: the frame's key (its alpha follows from it), the canvas and the bubble. */
  pose: string;
  around: string;
}

// The last outline sent; none before the first.
const sent = new WeakMap<Pet, Sent>();
// Whether the shell cuts the pet's window, once it answered (no: it paints with GL under a
// compositor); a window's answer never changes, so later outlines ask for none.
const cuts = new WeakMap<Pet, boolean>();

/** The outline of the frame drawn last and the bubble, the canvas where it really is laid out. */
function outlineOf(pet: Pet, at: { x: number; y: number }, bubble: ReturnType<Pet["bubble"]["box"]>): Outline {
  return drawnOutline({
    frame: pet.w.lastFrame,
    unit: pet.w.unit,
    spriteLeft: at.x,
    spriteTop: at.y,
    bubble,
    winW: pet.w.winW,
    winH: pet.w.winH,
  });
}

/** Sends the outline when it differs from the last one sent. */
export function syncShape(pet: Pet): void {
  if (cuts.get(pet) === false) return;
  // Where the canvas really is, so the cut follows what is drawn even if the window's size is off.
  const at = pet.canvas.origin();
  const laid = pet.bubble.shown ? pet.bubble.box() : null;
  const w = pet.w;
  // The bubble's box is where it is laid out; the stage around it is drawn shifted (the canvas's
  // origin already has it).
  const bubble = laid ? { ...laid, left: laid.left + w.sink.x, top: laid.top + w.sink.y } : null;
  const b = bubble ? `${bubble.left},${bubble.top},${bubble.w},${bubble.h},${bubble.tip}` : "";
  const around = `${at.x},${at.y},${w.unit},${w.winW},${w.winH}|${b}`;
  const last = sent.get(pet);
  // Most ticks draw nothing new: the outline is not made again for them.
  if (last && last.pose === w.drawnPose && last.around === around) return;
  const outline = outlineOf(pet, at, bubble);
  const text = outline.join(",");
  sent.set(pet, { outline: text, pose: w.drawnPose, around });
  if (last?.outline === text) return;
  if (cuts.get(pet)) return pet.win.sendShape(outline);
  pet.win.setShape(outline).then(
    (cut) => void cuts.set(pet, cut),
    () => {
      // Sent again with the next frame.
      if (sent.get(pet)?.outline === text) sent.delete(pet);
    },
  );
}
