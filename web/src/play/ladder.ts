// The ladder draw's pure parts: building a ladder, tracing a walk down it, where the walker
// stands along the way, and the board's picture.

import { Bitmap, round, type Rgba } from "../core/bitmap";
import { randomInt, type RandomSource } from "./random";

export const LADDER_ROWS = 8;
/** Where the rails begin and every walk starts. */
export const LADDER_TOP = 20;
/** Where the rails and every walk end. */
export const LADDER_BOTTOM = 132;
export const COLUMN_W = 40;
export const BOARD_H = 150;
export const RAIL_COLOR: Rgba = [126, 142, 154, 255];
/** The walker's pace, board pixels a second. */
export const WALK_SPEED = 150;

export function railX(column: number): number {
  return 20 + COLUMN_W * column;
}

export function rungY(row: number): number {
  return round(LADDER_TOP + ((row + 1) * (LADDER_BOTTOM - LADDER_TOP)) / (LADDER_ROWS + 1));
}

export interface LadderPlan {
  cols: number;
  /** Row after row from the top; entry i of a row: a rung between rail i and rail i + 1. */
  rungs: boolean[][];
}

export interface PathPoint {
  x: number;
  y: number;
  /** Reached by moving down a rail (false: along a rung). */
  climb: boolean;
}

export interface LadderWalk {
  path: PathPoint[];
  from: number;
  to: number;
  dist: number;
  total: number;
}

function hasRung(plan: LadderPlan, row: number, gap: number): boolean {
  return gap >= 0 && gap < plan.cols - 1 && plan.rungs[row][gap];
}

/**
 * A ladder of n rails (2 to 6): random rungs that never touch in a row or stack in a gap, then a
 * rung for every rail still without one, so each walk ends on a rail of its own.
 */
export function makeLadder(cols: number, random: RandomSource): LadderPlan {
  const plan: LadderPlan = { cols, rungs: [] };
  for (let r = 0; r < LADDER_ROWS; r++) {
    const row: boolean[] = [];
    for (let i = 0; i < cols - 1; i++) {
      const free = (i === 0 || !row[i - 1]) && (r === 0 || !plan.rungs[r - 1][i]);
      row.push(free && random() < 0.5);
    }
    plan.rungs.push(row);
  }
  for (let c = 0; c < cols; c++) {
    let used = false;
    for (let r = 0; r < LADDER_ROWS && !used; r++) used = hasRung(plan, r, c - 1) || hasRung(plan, r, c);
    if (used) continue;
    const gap = c === cols - 1 ? c - 1 : c;
    const rows: number[] = [];
    for (let r = 0; r < LADDER_ROWS; r++) if (!hasRung(plan, r, gap - 1) && !hasRung(plan, r, gap + 1)) rows.push(r);
    plan.rungs[rows[randomInt(random, 0, rows.length - 1)]][gap] = true;
  }
  return plan;
}

/** The corners of the walk down from a rail, and the rail it ends on. */
export function traceLadder(plan: LadderPlan, start: number): { path: PathPoint[]; end: number } {
  let column = start;
  const path: PathPoint[] = [{ x: railX(column), y: LADDER_TOP, climb: true }];
  for (let r = 0; r < LADDER_ROWS; r++) {
    path.push({ x: railX(column), y: rungY(r), climb: true });
    if (hasRung(plan, r, column)) column += 1;
    else if (hasRung(plan, r, column - 1)) column -= 1;
    else continue;
    path.push({ x: railX(column), y: rungY(r), climb: false });
  }
  path.push({ x: railX(column), y: LADDER_BOTTOM, climb: true });
  return { path, end: column };
}

function stretch(a: PathPoint, b: PathPoint): number {
  return Math.abs(b.x - a.x) + Math.abs(b.y - a.y);
}

export function pathLength(path: readonly PathPoint[]): number {
  let total = 0;
  for (let k = 1; k < path.length; k++) total += stretch(path[k - 1], path[k]);
  return total;
}

export function startWalk(plan: LadderPlan, from: number): LadderWalk {
  const { path, end } = traceLadder(plan, from);
  return { path, from, to: end, dist: 0, total: pathLength(path) };
}

export interface WalkerPlace {
  x: number;
  y: number;
  climb: boolean;
  face: number;
}

/** Where the walker stands after `dist` board pixels. */
export function walkerAt(walk: LadderWalk): WalkerPlace {
  let left = walk.dist;
  const path = walk.path;
  for (let k = 1; k < path.length; k++) {
    const a = path[k - 1];
    const b = path[k];
    const length = stretch(a, b);
    if (length >= left) {
      const f = length === 0 ? 1 : left / length;
      return { x: a.x + (b.x - a.x) * f, y: a.y + (b.y - a.y) * f, climb: b.climb, face: b.x >= a.x ? 1 : -1 };
    }
    left -= length;
  }
  const last = path[path.length - 1];
  return { x: last.x, y: last.y, climb: true, face: 1 };
}

/** How many corners lie at most `dist` along the path (the start always counts). */
export function pointsReached(walk: LadderWalk): number {
  let n = 1;
  let at = 0;
  for (let k = 1; k < walk.path.length; k++) {
    at += stretch(walk.path[k - 1], walk.path[k]);
    if (at > walk.dist) break;
    n++;
  }
  return n;
}

/** The board: rails and rungs, then the path through the corners in the given colour. */
export function drawLadder(plan: LadderPlan, corners: readonly { x: number; y: number }[], colour: Rgba): Bitmap {
  const b = new Bitmap(COLUMN_W * plan.cols, BOARD_H);
  for (let c = 0; c < plan.cols; c++) b.fill(railX(c), LADDER_TOP, 1, LADDER_BOTTOM - LADDER_TOP + 1, RAIL_COLOR);
  for (let r = 0; r < LADDER_ROWS; r++) {
    for (let i = 0; i < plan.cols - 1; i++) if (plan.rungs[r][i]) b.fill(railX(i), rungY(r), COLUMN_W + 1, 1, RAIL_COLOR);
  }
  for (let k = 1; k < corners.length; k++) {
    const a = corners[k - 1];
    const e = corners[k];
    b.fill(Math.min(a.x, e.x), Math.min(a.y, e.y), Math.abs(e.x - a.x) + 1, Math.abs(e.y - a.y) + 1, colour);
  }
  return b;
}
