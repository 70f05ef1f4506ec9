// How often the pet window's drawn outline changes, and what one costs: run with bench/outline.
import { bench, describe } from "vitest";
import { renderFrame } from "../core/frame";
import { makePose } from "../core/pose";
import { animationTick } from "./clock";
import { fakeWorld } from "./fake-pet";
import { onKey } from "./keys";
import { drawnOutline } from "./outline";
import type { Pet } from "./pet";
import { computeSize, drawFrame } from "./window";

const SECONDS = 120;
const TICK_MS = 1000 / 12;

function seeded(seed: number): () => number {
  let s = seed >>> 0;
  return () => {
    s = (s * 1664525 + 1013904223) >>> 0;
    return s / 2 ** 32;
  };
}

/** Outlines sent a second over two simulated minutes, and rectangles per outline. */
function rate(during: (pet: Pet, tick: number) => void): string {
  const world = fakeWorld({ random: seeded(7) });
  const { pet } = world;
  computeSize(pet);
  drawFrame(pet, true);
  const first = world.shapes.length;
  for (let t = 0; t < SECONDS * 12; t++) {
    world.time.mono += TICK_MS;
    during(pet, t);
    animationTick(pet);
  }
  const sent = world.shapes.slice(first);
  const rects = sent.reduce((n, s) => n + s.length / 4, 0) / Math.max(1, sent.length);
  return `${(sent.length / SECONDS).toFixed(2)} outlines/s, ${rects.toFixed(0)} rectangles each`;
}

console.log("still, breathing:", rate(() => {}));
console.log("typing, 6 keys/s:", rate((pet, t) => t % 2 === 0 && onKey(pet)));
console.log("with a bubble:", rate((pet, t) => t === 0 && pet.engine.say("다 됐어요", SECONDS)));

describe("outline", () => {
  const frame = renderFrame(makePose({}));
  const bubble = { left: 90, top: 40, w: 100, h: 30, tip: 50 };
  bench("drawnOutline, sprite and bubble", () => {
    drawnOutline({ frame, unit: 3, spriteLeft: 68, spriteTop: 52, bubble, winW: 280, winH: 184 });
  });
});
