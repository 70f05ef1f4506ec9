import { describe, expect, it } from "vitest";
import { setLanguage } from "../shared/strings";
import { DrawGame, lastStep, stepWait } from "./draw-game";
import { fakeWorld, seeded } from "./fake-world";

setLanguage("ko");

function game(random = seeded(11)) {
  const world = fakeWorld(random);
  const seen = { highlights: [] as number[], cells: [] as string[][], tokens: [] as boolean[], placed: [] as number[], hidden: 0 };
  const g = new DrawGame(world, {
    renderItems: (items, h) => {
      seen.cells.push([...items]);
      seen.highlights.push(h);
    },
    drawToken: (raised) => seen.tokens.push(raised),
    placeToken: (i) => seen.placed.push(i),
    hideToken: () => seen.hidden++,
  });
  return { world, g, seen };
}

describe("the pick-one draw", () => {
  it("waits 70 ms between steps and 96 to 330 ms before the last ten", () => {
    const t = 30;
    const waits = Array.from({ length: t }, (_, s) => stepWait(t, s));
    expect(waits.slice(0, t - 10).every((w) => w === 70)).toBe(true);
    expect(waits.slice(t - 10)).toEqual([96, 122, 148, 174, 200, 226, 252, 278, 304, 330]);
  });

  it.each([
    [2, 0, 0, 5],
    [2, 1, 1, 7],
    [12, 0, 0, 25],
    [12, 11, 11, 47],
  ])("with %i items and parts %i, %i highlights %i times", (n, a, b, highlights) => {
    expect(lastStep(n, a, b) + 1).toBe(highlights);
  });

  it("hops over the items, raising the token on even steps, and says the item it ends on", () => {
    const { world, g, seen } = game();
    g.pick("김밥\n국수\n돈가스");
    expect(g.running).toBe(true);
    g.pick("a\nb");
    world.runAll(10);
    expect(g.running).toBe(false);
    const t = seen.highlights.length - 1;
    expect(t).toBeGreaterThanOrEqual(6);
    expect(t).toBeLessThanOrEqual(10);
    expect(seen.highlights).toEqual(Array.from({ length: t + 1 }, (_, s) => s % 3));
    expect(seen.placed).toEqual(seen.highlights);
    expect(seen.tokens.slice(0, t + 1)).toEqual(Array.from({ length: t + 1 }, (_, s) => s % 2 === 0));
    expect(seen.tokens.at(-1)).toBe(false);
    expect(world.waits).toEqual(Array.from({ length: t }, (_, s) => stepWait(t, s)));
    expect(world.results).toEqual(["", `${["김밥", "국수", "돈가스"][t % 3]} 나왔어요`]);
    expect(world.jumps).toBe(1);
  });

  it("with fewer than two items shows what was given, hides the token and asks for two lines", () => {
    const { world, g, seen } = game();
    g.pick("\n  one  \n");
    expect(seen.cells).toEqual([["one"]]);
    expect(seen.highlights).toEqual([-1]);
    expect(seen.hidden).toBe(1);
    expect(world.results).toEqual(["두 줄 이상 적어 주세요"]);
    expect(g.running).toBe(false);
  });

  it("ends on each of two items about half the time", () => {
    const { world, g } = game(seeded(2024));
    const counts = { a: 0, b: 0 };
    const draws = 4000;
    for (let i = 0; i < draws; i++) {
      g.pick("a\nb");
      world.runAll(100);
    }
    for (const r of world.results) {
      if (r === "a 나왔어요") counts.a++;
      if (r === "b 나왔어요") counts.b++;
    }
    expect(counts.a + counts.b).toBe(draws);
    // Six standard deviations (sqrt(4000 / 4) ≈ 32): a fair generator stays inside nearly always.
    expect(Math.abs(counts.a - draws / 2)).toBeLessThan(190);
  });
});
