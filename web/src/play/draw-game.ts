// The pick-one draw: the pet hops over the items, slower and slower, and stops on one.

import { STRINGS } from "../shared/strings";
import { entryLines, MAX_ITEMS } from "./entries";
import { randomInt } from "./random";
import type { GameWorld } from "./world";

export interface DrawView {
  /** Rebuilds the item cells; highlight -1 marks none. */
  renderItems(items: readonly string[], highlight: number): void;
  drawToken(raised: boolean): void;
  /** Shows the token over the item. */
  placeToken(index: number): void;
  hideToken(): void;
}

/** The number of the last step: two rounds and two random parts of one. */
export function lastStep(n: number, a: number, b: number): number {
  return 2 * n + a + b;
}

/** The wait after step s: 70 ms, with the last ten waits growing by 26 ms each up to 330 ms. */
export function stepWait(t: number, s: number): number {
  return 70 + Math.max(0, 260 - 26 * (t - s - 1));
}

export class DrawGame {
  running = false;
  items: string[] = [];

  constructor(
    private readonly world: GameWorld,
    private readonly view: DrawView,
  ) {}

  /** Shows the items without a highlight (the page's start). */
  show(itemsText: string): void {
    this.items = entryLines(itemsText, MAX_ITEMS);
    this.view.renderItems(this.items, -1);
  }

  pick(itemsText: string): void {
    if (this.running) return;
    const items = entryLines(itemsText, MAX_ITEMS);
    this.items = items;
    if (items.length < 2) {
      this.view.renderItems(items, -1);
      this.view.hideToken();
      this.world.showResult(STRINGS.play.needTwo);
      return;
    }
    this.running = true;
    this.world.showResult("");
    const n = items.length;
    const random = this.world.random;
    const t = lastStep(n, randomInt(random, 0, n - 1), randomInt(random, 0, n - 1));
    const step = (s: number): void => {
      this.view.renderItems(items, s % n);
      this.view.drawToken(s % 2 === 0);
      this.view.placeToken(s % n);
      if (s < t) {
        this.world.later(stepWait(t, s), () => step(s + 1));
        return;
      }
      this.running = false;
      this.view.drawToken(false);
      this.world.showResult(STRINGS.play.picked(items[t % n]));
      this.world.jump();
    };
    step(0);
  }
}
