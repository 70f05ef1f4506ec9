// The ladder draw as the page runs it: the names and results, the ladder, the pairs made so far
// and the walk that runs now.

import type { Bitmap, Rgba } from "../core/bitmap";
import type { ShapeId } from "../core/pose";
import { STRINGS } from "../shared/strings";
import { entryLines, ladderResults, MAX_NAMES } from "./entries";
import { round } from "../core/bitmap";
import {
  drawLadder,
  makeLadder,
  pointsReached,
  startWalk,
  traceLadder,
  walkerAt,
  WALK_SPEED,
  type LadderPlan,
  type LadderWalk,
  type PathPoint,
} from "./ladder";
import { drawWalker, type WalkerOptions } from "./walker";
import type { GameWorld } from "./world";

export interface LadderView {
  /** Rebuilds the name and result cells and draws the board (or hides both without a plan). */
  render(game: LadderGame): void;
  /** Draws the board alone, as each animation frame does. */
  drawBoard(game: LadderGame): void;
}

/** The walker's legs: a new phase every 4 px, climbing on a rail, stepping along a rung. */
export function walkerLegs(walk: LadderWalk): WalkerOptions {
  const place = walkerAt(walk);
  const phase = Math.floor(walk.dist / 4) % 4;
  return place.climb ? { climb: phase } : { step: phase, face: place.face };
}

export class LadderGame {
  names: string[] = [];
  results: string[] = [];
  plan: LadderPlan | null = null;
  /** Name index to result index. */
  pairs = new Map<number, number>();
  /** The path of the last finished walk. */
  shown: PathPoint[] = [];
  walk: LadderWalk | null = null;
  private frame: number | null = null;
  private walkStart = 0;

  constructor(
    private readonly world: GameWorld,
    private readonly view: LadderView,
  ) {}

  build(namesText: string, resultsText: string): void {
    this.stopWalk();
    const names = entryLines(namesText, MAX_NAMES);
    if (names.length < 2) {
      this.world.showResult(STRINGS.play.needTwo);
      this.names = names;
      this.results = [];
      this.plan = null;
      this.view.render(this);
      return;
    }
    this.names = names;
    this.results = ladderResults(resultsText, names.length, this.world.random);
    this.plan = makeLadder(names.length, this.world.random);
    this.pairs.clear();
    this.shown = [];
    this.world.showResult("");
    this.view.render(this);
  }

  walkFrom(index: number): void {
    if (!this.plan || this.walk) return;
    this.walk = startWalk(this.plan, index);
    this.walkStart = this.world.now();
    this.shown = [];
    this.world.showResult("");
    this.frame = this.world.requestFrame(() => this.step());
  }

  private step(): void {
    const walk = this.walk;
    this.frame = null;
    if (!walk) return;
    // The same as adding the time since the previous frame each time, without the drift.
    walk.dist = Math.min(walk.total, ((this.world.now() - this.walkStart) * WALK_SPEED) / 1000);
    this.view.drawBoard(this);
    if (walk.dist < walk.total) {
      this.frame = this.world.requestFrame(() => this.step());
      return;
    }
    this.walk = null;
    this.shown = walk.path;
    this.pairs.set(walk.from, walk.to);
    this.view.render(this);
    this.world.showResult(STRINGS.play.match(this.names[walk.from], this.results[walk.to]));
    this.world.jump();
  }

  /** Redraws the cells and the board, as after a change of colour or shape. */
  render(): void {
    this.view.render(this);
  }

  stopWalk(): void {
    if (this.frame !== null) this.world.cancelFrame(this.frame);
    this.frame = null;
    this.walk = null;
  }

  revealAll(): void {
    if (!this.plan) return;
    this.stopWalk();
    this.shown = [];
    for (let i = 0; i < this.plan.cols; i++) this.pairs.set(i, traceLadder(this.plan, i).end);
    this.view.render(this);
    this.world.showResult("");
  }

  /** Whether some pair leads to the result. */
  opened(result: number): boolean {
    for (const to of this.pairs.values()) if (to === result) return true;
    return false;
  }

  /** The board's picture now: the path so far and the walker, in the pet's colour and shape. */
  boardPicture(shape: ShapeId, colour: Rgba): Bitmap | null {
    if (!this.plan) return null;
    const walk = this.walk;
    if (!walk) return drawLadder(this.plan, this.shown, colour);
    const place = walkerAt(walk);
    const corners = walk.path.slice(0, pointsReached(walk)).map((p) => ({ x: p.x, y: p.y }));
    corners.push({ x: round(place.x), y: round(place.y) });
    const board = drawLadder(this.plan, corners, colour);
    drawWalker(board, shape, place.x, place.y, walkerLegs(walk));
    return board;
  }
}
