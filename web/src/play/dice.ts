// The pixel-art dice: faces, their picture, the roll and its result text.

import { Bitmap } from "../core/bitmap";
import { PALETTE } from "../core/palette";
import { STRINGS } from "../shared/strings";
import { randomInt, type RandomSource } from "./random";
import type { GameWorld } from "./world";

/** CSS px per dice pixel. */
export const DICE_SCALE = 5;
export const MAX_DICE = 5;
const DIE = 15;
const PITCH = 20;
const SHUFFLES = 12;

/** Pips of each face as (column, row) of a 3 by 3 grid. */
export const PIPS: Readonly<Record<number, readonly (readonly [number, number])[]>> = Object.freeze({
  1: [[1, 1]],
  2: [[0, 0], [2, 2]],
  3: [[0, 0], [1, 1], [2, 2]],
  4: [[0, 0], [2, 0], [0, 2], [2, 2]],
  5: [[0, 0], [2, 0], [1, 1], [0, 2], [2, 2]],
  6: [[0, 0], [2, 0], [0, 1], [2, 1], [0, 2], [2, 2]],
});

export function rollFaces(count: number, random: RandomSource): number[] {
  return Array.from({ length: count }, () => randomInt(random, 1, 6));
}

export function diceBitmap(faces: readonly number[]): Bitmap {
  const n = faces.length;
  const b = new Bitmap(DIE * n + (PITCH - DIE) * (n - 1), DIE);
  faces.forEach((face, k) => {
    const x = PITCH * k;
    b.fill(x, 0, DIE, DIE, PALETTE.ink);
    b.fill(x + 1, 1, DIE - 2, DIE - 2, PALETTE.paper);
    for (const [cx, cy] of [[0, 0], [DIE - 1, 0], [0, DIE - 1], [DIE - 1, DIE - 1]]) b.clear(x + cx, cy);
    for (const [c, r] of PIPS[face] ?? []) b.fill(x + 2 + 4 * c, 2 + 4 * r, 3, 3, PALETTE.ink);
  });
  return b;
}

/** One die: its number alone; more: their sum as the sum text. */
export function diceResult(faces: readonly number[]): string {
  const sum = faces.reduce((a, b) => a + b, 0);
  return faces.length === 1 ? String(sum) : STRINGS.play.sum(sum);
}

/** The wait after the shuffle shown at counter k: 72 ms growing to 192 ms. */
export function shuffleWait(k: number): number {
  return 60 + (SHUFFLES - k) * 12;
}

export interface DiceView {
  showFaces(faces: readonly number[]): void;
  markCount(count: number): void;
}

export class DiceGame {
  count = 2;
  rolling = false;
  /** Rolls begun since the page loaded. */
  rolls = 0;
  faces: number[] = [];

  constructor(
    private readonly world: GameWorld,
    private readonly view: DiceView,
  ) {}

  /** Marks the count and shows fresh faces for it. */
  showFresh(): void {
    this.view.markCount(this.count);
    this.faces = rollFaces(this.count, this.world.random);
    this.view.showFaces(this.faces);
  }

  setCount(count: number): void {
    if (this.rolling || !Number.isInteger(count) || count < 1 || count > MAX_DICE) return;
    this.count = count;
    this.showFresh();
  }

  roll(): void {
    if (this.rolling) return;
    this.rolling = true;
    this.rolls += 1;
    this.world.showResult("");
    const final = rollFaces(this.count, this.world.random);
    let k = SHUFFLES;
    const step = (): void => {
      k -= 1;
      if (k > 0) {
        this.faces = rollFaces(this.count, this.world.random);
        this.view.showFaces(this.faces);
        this.world.later(shuffleWait(k), step);
        return;
      }
      this.faces = final;
      this.view.showFaces(final);
      this.rolling = false;
      this.world.showResult(diceResult(final));
      this.world.jump();
    };
    step();
  }
}
