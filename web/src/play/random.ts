// The games' uniform random numbers: an unseeded generator by default, replaced in tests.

import type { RandomSource } from "../core/engine";

export type { RandomSource } from "../core/engine";

export const pageRandom: RandomSource = Math.random;

/** A uniform random integer from lo to hi, both included. */
export function randomInt(random: RandomSource, lo: number, hi: number): number {
  // A source that answers exactly 1 would step past hi.
  return Math.min(hi, lo + Math.floor(random() * (hi - lo + 1)));
}

/** A shuffled copy (Fisher–Yates). */
export function shuffle<T>(list: readonly T[], random: RandomSource): T[] {
  const out = list.slice();
  for (let i = out.length - 1; i >= 1; i--) {
    const j = randomInt(random, 0, i);
    const t = out[i];
    out[i] = out[j];
    out[j] = t;
  }
  return out;
}
