// The games' world for tests: a seeded generator, a clock that moves only when told, and
// animation frames and timeouts that run when the clock passes them.

import type { RandomSource } from "./random";
import type { GameWorld } from "./world";

/** A small seeded uniform generator (mulberry32). */
export function seeded(seed: number): RandomSource {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

export interface FakeWorld extends GameWorld {
  time: number;
  results: string[];
  jumps: number;
  /** Every timeout asked for, in ms. */
  waits: number[];
  /** Frames asked for and not yet run or cancelled. */
  pendingFrames(): number;
  /** Moves the clock on by ms in steps of `frame` ms, running what falls due. */
  advance(ms: number, frame?: number): void;
  /** Runs every pending timeout and frame until none is left. */
  runAll(frame?: number): void;
}

export function fakeWorld(random: RandomSource = seeded(1)): FakeWorld {
  let nextHandle = 1;
  const frames = new Map<number, () => void>();
  let timers: { at: number; run: () => void }[] = [];
  const world: FakeWorld = {
    random,
    time: 1000,
    results: [],
    jumps: 0,
    waits: [],
    now: () => world.time,
    requestFrame: (run) => {
      const handle = nextHandle++;
      frames.set(handle, run);
      return handle;
    },
    cancelFrame: (handle) => void frames.delete(handle),
    later: (ms, run) => {
      world.waits.push(ms);
      timers.push({ at: world.time + ms, run });
    },
    showResult: (text) => void world.results.push(text),
    jump: () => void world.jumps++,
    pendingFrames: () => frames.size,
    advance: (ms, frame = 16) => {
      const end = world.time + ms;
      while (world.time < end) {
        world.time = Math.min(end, world.time + frame);
        const due = timers.filter((t) => t.at <= world.time).sort((a, b) => a.at - b.at);
        timers = timers.filter((t) => t.at > world.time);
        for (const t of due) t.run();
        const now = [...frames.values()];
        frames.clear();
        for (const run of now) run();
      }
    },
    runAll: (frame = 16) => {
      while (frames.size > 0 || timers.length > 0) world.advance(frame, frame);
    },
  };
  return world;
}
