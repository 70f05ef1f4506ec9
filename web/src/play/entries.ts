// The games' lists as the user writes them: one entry a line.

import { shuffle, type RandomSource } from "./random";

/** Names taken, and results taken, at most. */
export const MAX_NAMES = 6;
/** Draw items taken at most. */
export const MAX_ITEMS = 12;
/** Stands in for every result the user did not write. */
export const NO_RESULT = "·";

/** The trimmed, non-empty lines of the text, the first `limit` of them. */
export function entryLines(text: string, limit: number): string[] {
  return text
    .split("\n")
    .map((line) => line.trim())
    .filter((line) => line !== "")
    .slice(0, limit);
}

/** As many results as names: the given ones shuffled, then "·" for the missing. */
export function ladderResults(text: string, names: number, random: RandomSource): string[] {
  const results = shuffle(entryLines(text, MAX_NAMES), random).slice(0, names);
  while (results.length < names) results.push(NO_RESULT);
  return results;
}
