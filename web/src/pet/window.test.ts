import { describe, expect, it, vi } from "vitest";
import { headTopRow } from "../core/frame";
import { fakeWorld, settle } from "./fake-pet";
import type { Position } from "../shared/host";
import {
  applySize,
  computeSize,
  drawFrame,
  heldBack,
  homePosition,
  moveTo,
  prefsPayload,
  refreshPosition,
  setPeeking,
  showBubble,
  sizeFor,
} from "./window";

describe("size", () => {
  it.each([
    [2, 1, 2, 280, 140],
    [3, 1, 3, 280, 184],
    [4, 1, 4, 280, 228],
    [3, 1.25, 3.2, 280, 193],
    [3, 1.5, 10 / 3, 280, 199],
  ])("size %d at ratio %d: unit %d, %d × %d", (size, ratio, unit, w, h) => {
    const s = sizeFor(size, ratio);
    expect(s.unit).toBeCloseTo(unit, 10);
    expect([s.winW, s.winH]).toEqual([w, h]);
  });

  it("shows the canvas at 48 × 44 units and forgets what it drew", () => {
    const { pet, calls } = fakeWorld({ ratio: 1 });
    pet.w.drawnPose = "x";
    pet.w.shownBubble = "y";
    computeSize(pet);
    expect(calls).toContain('canvas_size {"w":144,"h":132}');
    expect([pet.w.drawnPose, pet.w.shownBubble]).toEqual(["", ""]);
  });
});

describe("position", () => {
  it("home, peek and back on an 800 × 600 work area", async () => {
    const world = fakeWorld();
    const { pet } = world;
    computeSize(pet);
    const home = await homePosition(pet);
    expect(home).toEqual({ x: 540, y: 425 });
    await moveTo(pet, home);
    expect(pet.w.winPos).toEqual(home);
    expect(pet.engine.eyeCenter).toEqual({ x: 680, y: 425 + 52 + 81 });
    await setPeeking(pet, true);
    expect(pet.w.winPos).toEqual({ x: 540, y: 455 });
    expect(pet.engine.peeking).toBe(true);
    await setPeeking(pet, false);
    expect(pet.w.winPos).toEqual(home);
    pet.prefs.set("position", { x: 10, y: 20 });
    await setPeeking(pet, true);
    await setPeeking(pet, false);
    expect(pet.w.winPos).toEqual({ x: 10, y: 20 });
  });

  it("where the window manager keeps the window inside the work area, the sprite is drawn where it was asked to stand", async () => {
    const world = fakeWorld();
    const { pet, calls } = world;
    const inside = (v: number, size: number, low: number, high: number) => Math.min(Math.max(v, low), high - size);
    const keep = (x: number, y: number) => {
      world.windowAt = { x: inside(x, 280, 0, 800), y: inside(y, 184, 0, 600) };
    };
    vi.spyOn(pet.win, "setPosition").mockImplementation(async (x, y) => keep(x, y));
    // The move is taken, only not where asked.
    vi.spyOn(pet.win, "place").mockImplementation(async (x, y) => (keep(x, y), true));
    computeSize(pet);
    const home = await homePosition(pet);
    await moveTo(pet, home);
    expect([pet.w.winPos, pet.w.sink]).toEqual([home, { x: 20, y: 9 }]);
    expect(calls).toContain('shift_stage {"x":20,"y":9}');
    await setPeeking(pet, true);
    expect([pet.w.winPos, pet.w.sink]).toEqual([{ x: 540, y: 455 }, { x: 20, y: 39 }]);
    await setPeeking(pet, false);
    // Half off the left edge: the place the pet shows at is the one kept.
    await moveTo(pet, { x: -140, y: 300 });
    expect([pet.w.winPos, pet.w.sink, world.windowAt]).toEqual([{ x: -140, y: 300 }, { x: -140, y: 0 }, { x: 0, y: 300 }]);
    await moveTo(pet, { x: 100, y: 100 });
    expect([pet.w.winPos, pet.w.sink]).toEqual([{ x: 100, y: 100 }, { x: 0, y: 0 }]);
    expect(calls.filter((c) => c.startsWith("shift_stage")).at(-1)).toBe('shift_stage {"x":0,"y":0}');
  });

  it.each([
    ["put elsewhere inside the area", 100, 300, 0],
    ["held further in than the edge", -140, 40, 0],
    ["moved past the edge it was kept from", 700, 500, 0],
    ["held back by more than its own size", -400, 0, 0],
    ["at the low edge", -140, 0, -140],
    ["at the screen's edge beyond the area's high edge", 580, 540, 40],
  ])("held back along an axis (area 0-800, size 280): %s", (_what, asked, real, sink) => {
    expect(heldBack(asked, real, 280, 0, 800)).toBe(sink);
  });

  it("a resize from 3 to 4 keeps the bottom centre and stores the position", async () => {
    const { pet, calls } = fakeWorld();
    computeSize(pet);
    await moveTo(pet, { x: 540, y: 425 });
    pet.prefs.set("size", 4);
    await applySize(pet);
    expect(calls).toContain('set_size {"w":280,"h":228}');
    expect(pet.w.winPos).toEqual({ x: 540, y: 381 });
    expect(pet.prefs.values.position).toEqual({ x: 540, y: 381 });
  });

  it("sizes changed faster than the host answers end with the feet and centre where they were", async () => {
    const { pet } = fakeWorld();
    computeSize(pet);
    await moveTo(pet, { x: 540, y: 425 });
    // A host that answers each new size only when told to.
    const answers: Array<() => void> = [];
    const setSize = pet.win.setSize;
    pet.win.setSize = async (w, h) => {
      await setSize(w, h);
      await new Promise<void>((answer) => answers.push(answer));
    };
    const flush = () => new Promise((done) => setTimeout(done, 0));
    const runs: Promise<void>[] = [];
    for (const size of [4, 2, 3, 4, 2]) {
      pet.prefs.set("size", size);
      runs.push(applySize(pet));
      await flush();
    }
    while (answers.length > 0) {
      answers.shift()?.();
      await flush();
    }
    await Promise.all(runs);
    // Size 2: 280 × 140, the same bottom (609) and centre (680).
    expect(pet.w.winPos).toEqual({ x: 540, y: 469 });
    expect(pet.prefs.values.position).toEqual({ x: 540, y: 469 });
  });

  it("a reading of the place asked before the page's next move does not undo that move", async () => {
    const world = fakeWorld();
    const { pet } = world;
    // Answered late, as a busy shell does: the window was at 131 when it was read.
    let answer: (p: Position) => void = () => {};
    vi.spyOn(pet.win, "position").mockImplementationOnce(() => new Promise((done) => (answer = done)));
    const late = refreshPosition(pet);
    await moveTo(pet, { x: 600, y: 238 });
    answer({ x: 600, y: 131 });
    await late;
    expect(pet.w.winPos).toEqual({ x: 600, y: 238 });
    // A reading with no move of the page's since is the window's place.
    world.windowAt = { x: 600, y: 300 };
    await refreshPosition(pet);
    expect(pet.w.winPos).toEqual({ x: 600, y: 300 });
  });

  it("a resize while peeking keeps the corner and the stored position", async () => {
    const { pet } = fakeWorld();
    computeSize(pet);
    await moveTo(pet, { x: 540, y: 425 });
    pet.prefs.set("position", { x: 540, y: 425 });
    await setPeeking(pet, true);
    pet.prefs.set("size", 4);
    await applySize(pet);
    expect(pet.w.winPos).toEqual({ x: 540, y: 455 });
    expect(pet.prefs.values.position).toEqual({ x: 540, y: 425 });
  });
});

describe("bubble", () => {
  it("stands one sprite row above the head's top row", () => {
    const { pet, bubble } = fakeWorld();
    computeSize(pet);
    drawFrame(pet, true);
    showBubble(pet, { text: "hi" });
    const row = headTopRow(pet.w.lastFrame);
    expect(row).toBeGreaterThan(0);
    expect(bubble.top + bubble.h).toBe(52 + (row - 1) * 3);
  });

  it("writes a bubble again only when its caption or text changes", () => {
    const { pet, bubble } = fakeWorld();
    showBubble(pet, { caption: "A", text: "t" });
    showBubble(pet, { caption: "A", text: "t" });
    expect(bubble.writes).toBe(1);
    showBubble(pet, { caption: "B", text: "t" });
    expect(bubble.writes).toBe(2);
    expect(bubble.caption).toBe("B");
    showBubble(pet, null);
    expect(bubble.shown).toBe(false);
  });

  it("draws a still pose once, and with particles only when one moved to another pixel", () => {
    const world = fakeWorld();
    const { pet } = world;
    drawFrame(pet);
    drawFrame(pet);
    expect(world.painted).toBe(1);
    pet.engine.clicked();
    pet.engine.action = null;
    drawFrame(pet);
    drawFrame(pet);
    expect(world.painted).toBe(2);
    // The heart rises 8 px a second: half a pixel later it is drawn one row higher.
    pet.engine.tick(0.07);
    pet.engine.action = null;
    drawFrame(pet);
    expect(world.painted).toBe(3);
  });
});

describe("sounds and payload", () => {
  it("plays the engine's sound, and not at all with sound off while the reaction goes on", () => {
    const world = fakeWorld();
    const { pet } = world;
    pet.engine.celebrate("yay");
    expect(world.sounds).toEqual(["done"]);
    pet.prefs.set("sound", false);
    pet.engine.attention("hm");
    expect(world.sounds).toEqual(["done"]);
    expect(pet.engine.message?.text).toBe("hm");
  });

  it("carries the statistics as counted now, not as last saved", async () => {
    const { pet } = fakeWorld();
    pet.stats.countStat("keys", 3);
    const payload = prefsPayload(pet);
    expect(payload.stats.today.keys).toBe(3);
    expect(pet.prefs.values.stats.today.keys).toBe(0);
    pet.stats.countStat("keys");
    expect(payload.stats.today.keys).toBe(3);
    await settle();
  });
});
