import { describe, expect, it } from "vitest";
import type { Bitmap } from "../core/bitmap";
import { setLanguage } from "../shared/strings";
import { fakeWorld, seeded } from "./fake-world";
import { LADDER_ROWS, startWalk, type LadderPlan } from "./ladder";
import { LadderGame, walkerLegs } from "./ladder-game";
import { walkerPose, type WalkerOptions } from "./walker";

setLanguage("ko");

function plan(cols: number, rungs: [row: number, gap: number][]): LadderPlan {
  const p: LadderPlan = { cols, rungs: Array.from({ length: LADDER_ROWS }, () => Array<boolean>(cols - 1).fill(false)) };
  for (const [r, g] of rungs) p.rungs[r][g] = true;
  return p;
}

const MINT: [number, number, number, number] = [32, 191, 169, 255];

/** A game whose view records what it was asked to draw; frames at 10 ms. */
function game(random = seeded(5)) {
  const world = fakeWorld(random);
  const seen = { renders: 0, boards: [] as (Bitmap | null)[] };
  const g: LadderGame = new LadderGame(world, {
    render: () => {
      seen.renders++;
    },
    drawBoard: (it) => seen.boards.push(it.boardPicture("tovri", MINT)),
  });
  return { world, g, seen };
}

describe("building a ladder", () => {
  it("needs two names: one name shows the message and leaves no ladder", () => {
    const { world, g } = game();
    g.build("  only  \n\n", "x\ny");
    expect(g.plan).toBeNull();
    expect(world.results).toEqual(["두 줄 이상 적어 주세요"]);
    g.walkFrom(0);
    g.revealAll();
    expect(world.pendingFrames()).toBe(0);
    expect(world.results).toEqual(["두 줄 이상 적어 주세요"]);
  });

  it("pairs names with as many results, padded, and clears the result line", () => {
    const { world, g } = game();
    g.build("A\n\n B \nC", "prize");
    expect(g.names).toEqual(["A", "B", "C"]);
    expect(g.results).toEqual(["prize", "·", "·"]);
    expect(g.plan?.cols).toBe(3);
    expect(world.results).toEqual([""]);
  });
});

describe("a walk", () => {
  it("with two rungs crossed covers 192 px in 1.28 s and then says the pair", () => {
    const { world, g } = game();
    g.build("A\nB", "win\nlose");
    g.plan = plan(2, [[0, 0], [2, 0]]);
    g.walkFrom(0);
    expect(g.walk?.total).toBe(192);
    world.advance(1270, 10);
    expect(g.walk?.dist).toBeCloseTo(190.5, 6);
    expect(world.jumps).toBe(0);
    world.advance(10, 10);
    expect(g.walk).toBeNull();
    expect(world.pendingFrames()).toBe(0);
    expect(g.pairs.get(0)).toBe(0);
    expect(g.shown.length).toBeGreaterThan(0);
    expect(world.results.at(-1)).toBe(`A → ${g.results[0]}`);
    expect(world.jumps).toBe(1);
  });

  it("changes the walker's leg phase every 4 px, looking down on rails and ahead on rungs", () => {
    // Down rail 1 for 12 px, then left along the rung.
    const walk = startWalk(plan(2, [[0, 0]]), 1);
    const cases: [dist: number, legs: WalkerOptions, look: [x: number, y: number]][] = [
      [0, { climb: 0 }, [0, 1]],
      [5, { climb: 1 }, [0, 1]],
      [11.9, { climb: 2 }, [0, 1]],
      [15.9, { step: 3, face: -1 }, [-1, 0]],
      [16, { step: 0, face: -1 }, [-1, 0]],
      [53, { climb: 1 }, [0, 1]],
    ];
    for (const [dist, legs, [lookX, lookY]] of cases) {
      walk.dist = dist;
      expect(walkerLegs(walk), `at ${dist}`).toEqual(legs);
      const pose = walkerPose("cat", legs);
      expect([pose.lookX, pose.lookY, pose.w, pose.h, pose.shadow], `at ${dist}`).toEqual([lookX, lookY, 12, 12, false]);
    }
  });

  it("ignores a click on a name while a walk runs; a new ladder stops it without a result", () => {
    const { world, g } = game();
    g.build("A\nB\nC", "1\n2\n3");
    g.walkFrom(0);
    const first = g.walk;
    world.advance(100);
    g.walkFrom(2);
    expect(g.walk).toBe(first);
    expect(g.walk?.from).toBe(0);
    g.build("A\nB\nC", "1\n2\n3");
    expect(g.walk).toBeNull();
    expect(world.pendingFrames()).toBe(0);
    world.advance(3000);
    expect(world.jumps).toBe(0);
    expect(world.results.filter((r) => r !== "")).toEqual([]);
  });

  it("from a name already paired walks the same way to the same result", () => {
    const { world, g } = game();
    g.build("A\nB\nC\nD", "1\n2\n3\n4");
    g.walkFrom(2);
    world.runAll();
    const said = world.results.at(-1);
    const path = g.shown;
    g.walkFrom(2);
    expect(g.shown).toEqual([]);
    world.runAll();
    expect(world.results.at(-1)).toBe(said);
    expect(g.shown).toEqual(path);
  });

  it("draws the path so far over the board while it runs, in the given colour", () => {
    const { world, g, seen } = game();
    g.build("A\nB", "x\ny");
    g.plan = plan(2, [[0, 0]]);
    g.walkFrom(0);
    world.advance(80, 80);
    // 12 px in 80 ms: the path from (20, 20) to (20, 32).
    const b = seen.boards.at(-1)!;
    const px = (x: number, y: number) => Array.from(b.data.slice((y * b.width + x) * 4, (y * b.width + x) * 4 + 4));
    expect(px(20, 21)).toEqual(MINT);
    expect(px(40, 32)).not.toEqual(MINT);
    expect(px(60, 100)).not.toEqual(MINT);
  });
});

describe("show all", () => {
  it("pairs every name with its rail's end, draws no path, clears the line and says nothing", () => {
    const { world, g } = game();
    g.build("A\nB\nC\nD\nE", "1\n2\n3\n4\n5");
    g.walkFrom(1);
    world.advance(200);
    g.revealAll();
    expect(g.walk).toBeNull();
    expect(world.pendingFrames()).toBe(0);
    expect(g.shown).toEqual([]);
    expect([...g.pairs.keys()].sort()).toEqual([0, 1, 2, 3, 4]);
    expect(new Set(g.pairs.values()).size).toBe(5);
    for (let i = 0; i < 5; i++) expect(g.opened(i)).toBe(true);
    expect(world.results.filter((r) => r !== "")).toEqual([]);
    expect(world.jumps).toBe(0);
  });
});
