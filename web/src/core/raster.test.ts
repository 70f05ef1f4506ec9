import { afterEach, describe, expect, it } from "vitest";
import { Bitmap, type Rgba } from "./bitmap";
import { COLOR_BODIES, COLORS, currentColors, PALETTE, setColor } from "./palette";
import { particleBitmap } from "./particles";
import { makeParticle, makePose, POSE_DEFAULTS } from "./pose";

const RED: Rgba = [200, 10, 20, 255];
const INK = PALETTE.ink;

/** Filled pixels as "x,y" in row order. */
function filledAt(b: Bitmap): string[] {
  const out: string[] = [];
  for (let y = 0; y < b.height; y++) for (let x = 0; x < b.width; x++) if (b.filled(x, y)) out.push(`${x},${y}`);
  return out;
}

function pixel(b: Bitmap, x: number, y: number): number[] {
  const i = (y * b.width + x) * 4;
  return Array.from(b.data.slice(i, i + 4));
}

afterEach(() => setColor("mint"));

describe("raster", () => {
  const cases: [string, () => void][] = [
    [
      "outline of a corner pixel sets only its two inside neighbours",
      () => {
        const b = new Bitmap(3, 3);
        b.set(0, 0, RED);
        b.outline(INK);
        expect(filledAt(b)).toEqual(["0,0", "1,0", "0,1"]);
        expect(pixel(b, 1, 0)).toEqual([...INK]);
      },
    ],
    [
      "outline of an empty bitmap sets nothing",
      () => {
        const b = new Bitmap(4, 4);
        b.outline(INK);
        expect(filledAt(b)).toEqual([]);
      },
    ],
    [
      "outline around a 2 x 2 block: two pixels each side, no diagonal corners",
      () => {
        const b = new Bitmap(6, 6);
        b.fill(2, 2, 2, 2, RED);
        b.outline(INK);
        const ink = filledAt(b).filter((p) => !["2,2", "3,2", "2,3", "3,3"].includes(p));
        expect(ink.sort()).toEqual(["1,2", "1,3", "2,1", "2,4", "3,1", "3,4", "4,2", "4,3"].sort());
      },
    ],
    [
      "outline does not feed itself and reaches pixels on the edge from outside",
      () => {
        // A filled pixel on the right edge: its outside neighbour is dropped, no second ring.
        const b = new Bitmap(3, 1);
        b.set(2, 0, RED);
        b.outline(INK);
        expect(filledAt(b)).toEqual(["1,0", "2,0"]);
        expect(pixel(b, 0, 0)[3]).toBe(0);
      },
    ],
    [
      "draw copies an opaque source pixel exactly",
      () => {
        const target = new Bitmap(2, 1);
        target.set(0, 0, [1, 2, 3, 40]);
        const source = new Bitmap(1, 1);
        source.set(0, 0, RED);
        target.draw(source);
        target.draw(source, 1, 0);
        expect(pixel(target, 0, 0)).toEqual([...RED]);
        expect(pixel(target, 1, 0)).toEqual([...RED]);
      },
    ],
    [
      "draw blends the shadow colour: kept over empty, opaque stays opaque",
      () => {
        const source = new Bitmap(1, 1);
        source.set(0, 0, PALETTE.shadow);
        const empty = new Bitmap(1, 1);
        empty.draw(source);
        expect(pixel(empty, 0, 0)).toEqual([19, 33, 44, 46]);
        const opaque = new Bitmap(1, 1);
        opaque.set(0, 0, PALETTE.white);
        opaque.draw(source);
        // 255 * (1 - 46/255) + 19 * 46/255 = 212.43...
        expect(pixel(opaque, 0, 0)).toEqual([212, 215, 217, 255]);
      },
    ],
    [
      "draw skips transparent source pixels and drops what falls outside",
      () => {
        const target = new Bitmap(2, 2);
        target.set(0, 0, RED);
        const source = new Bitmap(2, 2);
        source.set(1, 1, PALETTE.white);
        source.data[3] = 0; // (0, 0) transparent but with colour bytes 0
        target.draw(source, 1, 1);
        target.draw(source, -5, 0);
        expect(pixel(target, 0, 0)).toEqual([...RED]);
        expect(filledAt(target)).toEqual(["0,0"]);
        target.draw(source);
        expect(pixel(target, 1, 1)).toEqual([255, 255, 255, 255]);
      },
    ],
    [
      "clear keeps the colour bytes and a later recolor does nothing",
      () => {
        const b = new Bitmap(1, 1);
        b.set(0, 0, RED);
        b.clear(0, 0);
        expect(pixel(b, 0, 0)).toEqual([200, 10, 20, 0]);
        b.recolor(0, 0, PALETTE.white);
        expect(pixel(b, 0, 0)).toEqual([200, 10, 20, 0]);
      },
    ],
    [
      "points outside are dropped on write and read as transparent",
      () => {
        const b = new Bitmap(2, 2);
        b.set(-1, 0, RED);
        b.set(2, 0, RED);
        b.fill(-3, -3, 2, 2, RED);
        b.fill(0, 0, 0, 5, RED);
        b.stamp(["#.#"], 1, 1, RED);
        b.clear(5, 5);
        expect(filledAt(b)).toEqual(["1,1"]);
        expect(b.alpha(-1, 0)).toBe(0);
        expect(b.filled(0, 2)).toBe(false);
      },
    ],
    [
      "bounds: none when empty, one pixel at (5, 7)",
      () => {
        const b = new Bitmap(10, 10);
        expect(b.bounds()).toBeNull();
        b.set(5, 7, RED);
        expect(b.bounds()).toEqual({ x: 5, y: 7, w: 1, h: 1 });
        b.set(2, 9, RED);
        expect(b.bounds()).toEqual({ x: 2, y: 7, w: 4, h: 3 });
      },
    ],
    [
      "crop copies all four bytes of the rectangle",
      () => {
        const b = new Bitmap(4, 4);
        b.set(2, 1, RED);
        b.set(1, 1, [9, 8, 7, 0]);
        const c = b.crop(1, 1, 2, 2);
        expect([c.width, c.height]).toEqual([2, 2]);
        expect(pixel(c, 1, 0)).toEqual([...RED]);
        expect(pixel(c, 0, 0)).toEqual([9, 8, 7, 0]);
      },
    ],
    [
      "setColor derives light, shade and ear for every scheme; pink gives the exact mixes",
      () => {
        setColor("pink");
        expect({ ...currentColors }).toEqual({
          body: [242, 129, 152, 255],
          light: [249, 198, 209, 255],
          shade: [193, 108, 128, 255],
          ear: [175, 100, 120, 255],
        });
        for (const id of COLORS) {
          setColor(id);
          expect(currentColors.body).toEqual(id === "mint" ? PALETTE.body : COLOR_BODIES[id]);
          // Light lies towards white, shade and ear towards ink, the ear darker than the shade.
          expect(currentColors.light[1]).toBeGreaterThan(currentColors.body[1]);
          expect(currentColors.shade[1]).toBeLessThan(currentColors.body[1]);
          expect(currentColors.ear[1]).toBeLessThan(currentColors.shade[1]);
        }
      },
    ],
    [
      "setColor mint after blue, or an unknown id, restores the palette's four colours",
      () => {
        const mint = { body: PALETTE.body, light: PALETTE.bodyLight, shade: PALETTE.bodyShade, ear: PALETTE.ear };
        for (const id of ["mint", "no-such-scheme", "toString"]) {
          setColor("blue");
          expect(currentColors.body).toEqual([93, 160, 235, 255]);
          setColor(id);
          expect({ ...currentColors }).toEqual(mint);
        }
      },
    ],
    [
      "particleBitmap rain: 3 x 4, two pixels, no outline",
      () => {
        const b = particleBitmap("rain");
        expect([b.width, b.height]).toEqual([3, 4]);
        expect(filledAt(b)).toEqual(["1,1", "1,2"]);
        expect(pixel(b, 1, 2)).toEqual([...PALETTE.rain]);
      },
    ],
    [
      "particleBitmap star: spark plus sign ringed by eight ink pixels, cached",
      () => {
        const b = particleBitmap("star");
        expect([b.width, b.height]).toEqual([5, 5]);
        const grid = Array.from({ length: 5 }, (_, y) =>
          Array.from({ length: 5 }, (_, x) => {
            const p = pixel(b, x, y);
            if (p[3] === 0) return ".";
            if (p.join() === PALETTE.spark.join()) return "s";
            return p.join() === INK.join() ? "i" : "?";
          }).join(""),
        );
        expect(grid).toEqual(["..i..", ".isi.", "isssi", ".isi.", "..i.."]);
        expect(particleBitmap("star")).toBe(b);
      },
    ],
    [
      "makePose copies: two records are separate and the defaults stay untouched",
      () => {
        const a = makePose();
        const b = makePose();
        expect(a).not.toBe(b);
        a.w = 30;
        a.shape = "cat";
        expect(b.w).toBe(18);
        expect(POSE_DEFAULTS.w).toBe(18);
        expect(POSE_DEFAULTS.shape).toBe("tovri");
      },
    ],
    [
      "makePose keeps the field order whatever the order of the overrides",
      () => {
        const a = makePose({ climb: 2, w: 12, shape: "dog" });
        const b = makePose({ shape: "dog", w: 12, climb: 2 });
        expect(JSON.stringify(a)).toBe(JSON.stringify(b));
        expect(Object.keys(a)).toEqual(Object.keys(POSE_DEFAULTS));
        expect(a.morphFrom).toBeNull();
      },
    ],
    [
      "makeParticle fills defaults and takes the extra fields",
      () => {
        expect(makeParticle("heart", 3.5, 9)).toEqual({ kind: "heart", x: 3.5, y: 9, vx: 0, vy: 0, ay: 0, age: 0, life: 1 });
        expect(makeParticle("sweat", 34, 16, { vx: 6, vy: -6, ay: 30, life: 0.9 })).toMatchObject({ vx: 6, vy: -6, ay: 30, life: 0.9, age: 0 });
      },
    ],
  ];
  it.each(cases)("%s", (_name, run) => run());
});
