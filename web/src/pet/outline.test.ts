import { describe, expect, it } from "vitest";
import { Bitmap, type Rgba } from "../core/bitmap";
import { renderFrame } from "../core/frame";
import { makePose } from "../core/pose";
import { drawnOutline, type Outline, type OutlineInput } from "./outline";
import { fakeWorld, settle } from "./fake-pet";
import { drawFrame } from "./window";

const INK: Rgba = [19, 33, 44, 255];

/** The window pixels an outline covers, as "x,y" keys. */
function covered(outline: Outline): Set<string> {
  const set = new Set<string>();
  for (let i = 0; i < outline.length; i += 4) {
    const [x, y, w, h] = outline.slice(i, i + 4);
    expect(w > 0 && h > 0 && Number.isInteger(x) && Number.isInteger(y)).toBe(true);
    for (let j = y; j < y + h; j++) {
      for (let k = x; k < x + w; k++) set.add(`${k},${j}`);
    }
  }
  return set;
}

function input(frame: Bitmap, extra: Partial<OutlineInput> = {}): OutlineInput {
  return { frame, unit: 3, spriteLeft: 68, spriteTop: 52, bubble: null, winW: 280, winH: 184, ...extra };
}

describe("drawn outline", () => {
  it("cuts exactly the opaque sprite pixels at unit 3, not the ground shadow", () => {
    const frame = renderFrame(makePose({}));
    const got = covered(drawnOutline(input(frame)));
    const want = new Set<string>();
    let shadow = 0;
    for (let r = 0; r < frame.height; r++) {
      for (let c = 0; c < frame.width; c++) {
        const a = frame.alpha(c, r);
        if (a > 0 && a < 128) shadow += 1;
        if (a < 128) continue;
        for (let j = 0; j < 3; j++) for (let k = 0; k < 3; k++) want.add(`${68 + c * 3 + k},${52 + r * 3 + j}`);
      }
    }
    expect(shadow).toBeGreaterThan(0);
    expect(got).toEqual(want);
  });

  it("joins equal runs of neighbouring rows into one rectangle", () => {
    const frame = new Bitmap(48, 44);
    frame.fill(10, 5, 3, 2, INK);
    frame.set(20, 5, [0, 0, 0, 127]);
    frame.set(21, 5, [0, 0, 0, 128]);
    expect(drawnOutline(input(frame))).toEqual([68 + 63, 52 + 15, 3, 3, 68 + 30, 52 + 15, 9, 6]);
  });

  it("rounds a fractional unit outwards so no drawn edge is cut", () => {
    const frame = new Bitmap(48, 44);
    frame.fill(1, 1, 2, 1, INK);
    // Sprite pixels 1-2 of row 1 span x 73.33-80 and y 55.33-58.67.
    expect(drawnOutline(input(frame, { unit: 10 / 3, spriteLeft: 70, spriteTop: 52 }))).toEqual([73, 55, 7, 4]);
  });

  it("adds the bubble's box with its rim, square corners left out, and its tail", () => {
    const bubble = { left: 90, top: 10, w: 100, h: 30, tip: 50 };
    const got = covered(drawnOutline(input(new Bitmap(48, 44), { bubble })));
    const has = (x: number, y: number) => got.has(`${x},${y}`);
    expect([has(90, 10), has(189, 39), has(88, 10), has(191, 39), has(90, 8), has(189, 41)]).toEqual([true, true, true, true, true, true]);
    // The rim's corners stay clear.
    expect([has(89, 9), has(190, 9), has(89, 40), has(190, 40), has(87, 10), has(90, 7)]).toEqual([false, false, false, false, false, false]);
    // The tail under x 140: 14 pixels wide at its top, 2 at its bottom, nothing below.
    const row = (y: number) => [...got].filter((k) => k.endsWith(`,${y}`)).map((k) => Number(k.split(",")[0])).sort((a, b) => a - b);
    expect(row(40).filter((x) => x >= 133 && x <= 146)).toEqual([133, 134, 135, 136, 137, 138, 139, 140, 141, 142, 143, 144, 145, 146]);
    expect(row(49)).toEqual([139, 140]);
    expect(row(50)).toEqual([]);
  });

  it("keeps everything inside the window", () => {
    const frame = new Bitmap(48, 44);
    frame.fill(0, 43, 48, 1, INK);
    const bubble = { left: -22, top: 0, w: 324, h: 30, tip: 162 };
    const got = drawnOutline(input(frame, { bubble, spriteTop: 53 }));
    for (let i = 0; i < got.length; i += 4) {
      expect(got[i] >= 0 && got[i + 1] >= 0 && got[i] + got[i + 2] <= 280 && got[i + 1] + got[i + 3] <= 184).toBe(true);
    }
    expect(got).toContainEqual(280);
    // The sprite's last row, 3 pixels high, keeps the 2 inside the window.
    expect(got.slice(0, 4)).toEqual([68, 182, 144, 2]);
    expect(drawnOutline(input(new Bitmap(48, 44)))).toEqual([]);
  });
});

describe("outline sent to the shell", () => {
  it("goes only when it changed, again after a failed send, and asks nothing back once answered", async () => {
    const world = fakeWorld();
    const { pet } = world;
    let fail = true;
    const ask = pet.win.setShape;
    pet.win.setShape = (rects) => (fail ? Promise.reject(new Error("gone")) : ask(rects));
    drawFrame(pet, true);
    await settle();
    expect(world.shapes.length).toBe(0);
    fail = false;
    drawFrame(pet);
    drawFrame(pet, true);
    expect(world.shapes.length).toBe(1);
    await settle();

    pet.engine.say("hello", 5);
    drawFrame(pet);
    drawFrame(pet);
    expect(world.shapes.length).toBe(2);
    expect(world.shapeAsks).toBe(1);
    // The bubble's box and tail came in.
    expect(world.shapes[1].length).toBeGreaterThan(world.shapes[0].length + 8);
  });

  it("stops once the shell answers that it never cuts the window", async () => {
    const world = fakeWorld();
    const { pet } = world;
    world.cut = false;
    drawFrame(pet, true);
    await settle();
    pet.engine.say("hello", 5);
    drawFrame(pet);
    await settle();
    expect(world.shapes.length).toBe(1);
  });

  it("follows a bubble or a canvas that moved while the frame stayed the same", () => {
    const world = fakeWorld();
    const { pet } = world;
    pet.engine.say("hello", 5);
    drawFrame(pet, true);
    drawFrame(pet);
    const frame = pet.w.lastFrame;
    expect(world.shapes.length).toBe(1);
    // A longer text in the same bubble: wider, so placed further left.
    world.bubble.w += 40;
    drawFrame(pet);
    expect(world.shapes.length).toBe(2);
    // The canvas laid out elsewhere in a wider window.
    pet.w.winW += 20;
    drawFrame(pet);
    expect(world.shapes.length).toBe(3);
    expect(pet.w.lastFrame).toBe(frame);
    expect(world.shapes[2]).not.toEqual(world.shapes[1]);
  });
});
