// What the games need from the page around them: random numbers, a clock, animation frames and
// timeouts, the result line and the hero.

import type { RandomSource } from "./random";

export interface GameWorld {
  random: RandomSource;
  /** Milliseconds on a steady clock. */
  now(): number;
  requestFrame(run: () => void): number;
  cancelFrame(handle: number): void;
  later(ms: number, run: () => void): void;
  /** Writes the result line; a text that is not empty is also said by the pet. */
  showResult(text: string): void;
  /** The hero jumps. */
  jump(): void;
}
