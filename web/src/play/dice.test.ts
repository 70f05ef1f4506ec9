import { describe, expect, it } from "vitest";
import { PALETTE } from "../core/palette";
import { setLanguage } from "../shared/strings";
import { diceBitmap, DiceGame, diceResult, PIPS } from "./dice";
import { fakeWorld, seeded } from "./fake-world";

setLanguage("ko");

function game(random = seeded(21)) {
  const world = fakeWorld(random);
  const seen = { faces: [] as number[][], marked: [] as number[] };
  const g = new DiceGame(world, {
    showFaces: (f) => seen.faces.push([...f]),
    markCount: (c) => seen.marked.push(c),
  });
  return { world, g, seen };
}

describe("dice pictures", () => {
  it("draws each face's pips inside a rounded square, 20 px apart", () => {
    const b = diceBitmap([1, 6]);
    expect([b.width, b.height]).toEqual([35, 15]);
    const px = (x: number, y: number) => Array.from(b.data.slice((y * b.width + x) * 4, (y * b.width + x) * 4 + 4));
    for (const [x, y] of [[0, 0], [14, 0], [0, 14], [14, 14], [20, 0], [34, 14]]) expect(px(x, y)[3]).toBe(0);
    expect(px(15, 7)[3]).toBe(0);
    expect(px(1, 0)).toEqual([...PALETTE.ink]);
    expect(px(1, 1)).toEqual([...PALETTE.paper]);
    // Face 1: the centre pip only; face 6: the two side columns.
    expect(px(7, 7)).toEqual([...PALETTE.ink]);
    expect(px(3, 3)).toEqual([...PALETTE.paper]);
    expect(px(20 + 3, 7)).toEqual([...PALETTE.ink]);
    expect(px(20 + 7, 7)).toEqual([...PALETTE.paper]);
    for (let face = 1; face <= 6; face++) {
      const die = diceBitmap([face]);
      let ink = 0;
      for (let y = 2; y <= 12; y++) for (let x = 2; x <= 12; x++) if (die.data[(y * 15 + x) * 4] === PALETTE.ink[0]) ink++;
      expect(ink, `face ${face}`).toBe(9 * PIPS[face].length);
    }
  });

  it.each([
    [[4], "4"],
    [[3, 5], "합 8"],
    [[6, 6, 6, 6, 6], "합 30"],
  ])("%j reads %s", (faces, text) => {
    expect(diceResult(faces)).toBe(text);
  });
});

describe("a roll", () => {
  it("shows 11 shuffles over 1452 ms, then the final faces and their result", () => {
    const { world, g, seen } = game();
    g.setCount(1);
    seen.faces.length = 0;
    g.roll();
    world.runAll(1);
    expect(world.waits).toEqual([72, 84, 96, 108, 120, 132, 144, 156, 168, 180, 192]);
    expect(seen.faces).toHaveLength(12);
    const final = seen.faces.at(-1)!;
    expect(final).toHaveLength(1);
    expect(world.results).toEqual(["", String(final[0])]);
    expect(world.jumps).toBe(1);
    expect(g.rolling).toBe(false);
    expect(g.rolls).toBe(1);
  });

  it("ignores the roll button and the count buttons while it rolls", () => {
    const { world, g, seen } = game();
    g.showFresh();
    g.roll();
    g.roll();
    g.setCount(4);
    expect(seen.marked).toEqual([2]);
    world.runAll(1);
    expect(world.waits).toHaveLength(11);
    expect(seen.faces.at(-1)).toHaveLength(2);
    g.setCount(4);
    expect(seen.marked).toEqual([2, 4]);
    expect(seen.faces.at(-1)).toHaveLength(4);
    // A new count keeps the result line as it is.
    expect(world.results.at(-1)).toMatch(/^합 \d+$/);
  });
});
