import { describe, expect, it } from "vitest";
import { seeded } from "./fake-world";
import {
  drawLadder,
  LADDER_BOTTOM,
  LADDER_ROWS,
  makeLadder,
  pathLength,
  pointsReached,
  RAIL_COLOR,
  railX,
  rungY,
  startWalk,
  traceLadder,
  walkerAt,
  type LadderPlan,
} from "./ladder";

function plan(cols: number, rungs: [row: number, gap: number][]): LadderPlan {
  const p: LadderPlan = { cols, rungs: Array.from({ length: LADDER_ROWS }, () => Array<boolean>(cols - 1).fill(false)) };
  for (const [r, g] of rungs) p.rungs[r][g] = true;
  return p;
}

describe("ladder geometry", () => {
  it("places rails and rung rows", () => {
    expect([0, 1, 2, 3, 4, 5].map(railX)).toEqual([20, 60, 100, 140, 180, 220]);
    expect(Array.from({ length: LADDER_ROWS }, (_, r) => rungY(r))).toEqual([32, 45, 57, 70, 82, 95, 107, 120]);
  });
});

describe("generated ladders", () => {
  /** Every broken rule of a ladder, as text. */
  function faults(p: LadderPlan): string[] {
    const out: string[] = [];
    const cols = p.cols;
    if (p.rungs.length !== LADDER_ROWS) out.push(`${p.rungs.length} rows`);
    p.rungs.forEach((row, r) => {
      if (row.length !== cols - 1) out.push(`row ${r} has ${row.length} gaps`);
      row.forEach((rung, g) => {
        if (rung && g > 0 && row[g - 1]) out.push(`row ${r}: gaps ${g - 1} and ${g} share a rail`);
        if (rung && r > 0 && p.rungs[r - 1][g]) out.push(`gap ${g}: rows ${r - 1} and ${r}`);
      });
    });
    for (let c = 0; c < cols; c++) {
      if (!p.rungs.some((row) => (c > 0 && row[c - 1]) || (c < cols - 1 && row[c]))) out.push(`rail ${c} idle`);
    }
    const ends = Array.from({ length: cols }, (_, c) => traceLadder(p, c).end);
    if (new Set(ends).size !== cols) out.push(`walks end on ${ends.join(",")}`);
    return out.map((f) => `${f} in ${JSON.stringify(p.rungs)}`);
  }

  it.each([2, 3, 4, 5, 6])("with %i rails keep every rule", (cols) => {
    const random = seeded(cols * 101);
    const found: string[] = [];
    for (let n = 0; n < 5000 && found.length === 0; n++) found.push(...faults(makeLadder(cols, random)));
    expect(found).toEqual([]);
  });

  it("gives an idle rail its rung in a row free beside it", () => {
    // No random rung at all: every rail then gets one from the second pass.
    const random = seeded(9);
    for (let n = 0; n < 200; n++) {
      let calls = 0;
      const p = makeLadder(5, () => (calls++ < 4 * LADDER_ROWS ? 0.99 : random()));
      expect(faults(p)).toEqual([]);
    }
  });

  it("draws a number only when the earlier rules allow a rung", () => {
    // Every draw answers "rung": rows alternate between gaps 0, 2, 4 and gaps 1, 3.
    let draws = 0;
    const p = makeLadder(6, () => (draws++, 0));
    for (let r = 0; r < LADDER_ROWS; r++) {
      expect(p.rungs[r]).toEqual(r % 2 === 0 ? [true, false, true, false, true] : [false, true, false, true, false]);
    }
    expect(draws).toBe(4 * 3 + 4 * 2);
  });
});

describe("walks", () => {
  it("traces corners and covers 112 px down and 40 along each rung", () => {
    const p = plan(3, [[0, 0], [2, 1], [4, 0]]);
    const { path, end } = traceLadder(p, 0);
    expect(end).toBe(2);
    expect(path[0]).toEqual({ x: 20, y: 20, climb: true });
    expect(path[1]).toEqual({ x: 20, y: 32, climb: true });
    expect(path[2]).toEqual({ x: 60, y: 32, climb: false });
    expect(path.at(-1)).toEqual({ x: 100, y: LADDER_BOTTOM, climb: true });
    expect(pathLength(path)).toBe(112 + 2 * 40);
    expect([1, 2].map((c) => traceLadder(p, c).end)).toEqual([1, 0]);
  });

  it("finds the walker's place, facing and the corners passed", () => {
    const walk = startWalk(plan(2, [[1, 0]]), 1);
    // Down 25 to the rung at 45, then left along it.
    const cases: [dist: number, place: { x: number; y: number; climb: boolean; face: number }, reached: number][] = [
      [0, { x: 60, y: 20, climb: true, face: 1 }, 1],
      [12, { x: 60, y: 32, climb: true, face: 1 }, 2],
      [25, { x: 60, y: 45, climb: true, face: 1 }, 3],
      [35, { x: 50, y: 45, climb: false, face: -1 }, 3],
      [walk.total, { x: 20, y: LADDER_BOTTOM, climb: true, face: 1 }, walk.path.length],
      [walk.total + 5, { x: 20, y: LADDER_BOTTOM, climb: true, face: 1 }, walk.path.length],
    ];
    for (const [dist, place, reached] of cases) {
      walk.dist = dist;
      expect(walkerAt(walk), `at ${dist}`).toEqual(place);
      expect(pointsReached(walk), `at ${dist}`).toBe(reached);
    }
  });
});

describe("the board picture", () => {
  it("draws rails, rungs and the path in the given colour", () => {
    const p = plan(2, [[0, 0]]);
    const colour = [1, 2, 3, 255] as const;
    const b = drawLadder(p, traceLadder(p, 0).path, colour);
    expect([b.width, b.height]).toEqual([80, 150]);
    const at = (x: number, y: number) => Array.from(b.data.slice((y * b.width + x) * 4, (y * b.width + x) * 4 + 4));
    // The untouched rail 0 below the rung, the rung's middle, rail 1 above the rung.
    const bare = drawLadder(p, [], colour);
    const bareAt = (x: number, y: number) => Array.from(bare.data.slice((y * 80 + x) * 4, (y * 80 + x) * 4 + 4));
    expect(bareAt(20, 20)).toEqual([...RAIL_COLOR]);
    expect(bareAt(20, 132)).toEqual([...RAIL_COLOR]);
    expect(bareAt(20, 133)).toEqual([0, 0, 0, 0]);
    expect(bareAt(40, 32)).toEqual([...RAIL_COLOR]);
    expect(bareAt(21, 40)).toEqual([0, 0, 0, 0]);
    expect(at(20, 25)).toEqual([...colour]);
    expect(at(40, 32)).toEqual([...colour]);
    expect(at(60, 100)).toEqual([...colour]);
    expect(at(20, 100)).toEqual([...RAIL_COLOR]);
    expect(at(60, 25)).toEqual([...RAIL_COLOR]);
  });
});
