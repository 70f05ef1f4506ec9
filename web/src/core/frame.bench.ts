// Frame cost of the pet window's animation: run with bench/frame.
import { bench, describe } from "vitest";
import { PetEngine } from "./engine";
import { renderFrame } from "./frame";
import { makePose } from "./pose";

// A fixed random source, so every run draws the same frames.
function seeded(seed: number): () => number {
  let s = seed >>> 0;
  return () => {
    s = (s * 1664525 + 1013904223) >>> 0;
    return s / 2 ** 32;
  };
}

describe("frame", () => {
  const still = makePose({});
  const typing = makePose({ paws: "keyboard", pawDown: 0, litKey: 3 });
  bench("renderFrame, still", () => {
    renderFrame(still);
  });
  bench("renderFrame, typing", () => {
    renderFrame(typing);
  });
  const engine = new PetEngine(seeded(7));
  bench("tick + pose + renderFrame (1/12 s)", () => {
    engine.tick(1 / 12);
    renderFrame(engine.pose(), engine.particles);
  });
});
