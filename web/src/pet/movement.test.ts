import { afterEach, describe, expect, it, vi } from "vitest";
import type { FrontWindow, WorkArea } from "../shared/host";
import { animationTick, everySecond, TICK_MS } from "./clock";
import { setPref } from "./control";
import { onDebug } from "./debug";
import { fakeWorld, settle } from "./fake-pet";
import { pressDown, pressUp } from "./input";
import { insideArea, perchPoint, perchWindow, PetMovement } from "./movement";
import { computeSize, homePosition, moveTo } from "./window";

afterEach(() => {
  vi.restoreAllMocks();
});

const TICK = 1 / 12;
const WA: WorkArea = { x: 0, y: 0, w: 800, h: 600 };

/** A pet at size 3 on an 800 × 600 work area with wandering on; `random` is drawn first, then 0.5. */
async function walker(random: number[] = [], at?: { x: number; y: number }) {
  const queue = [...random];
  const world = fakeWorld({ random: () => (queue.length > 0 ? (queue.shift() as number) : 0.5) });
  const { pet } = world;
  computeSize(pet);
  pet.prefs.set("wander", true);
  await moveTo(pet, at ?? (await homePosition(pet)));
  pet.prefs.set("position", { ...pet.w.winPos });
  const movement = pet.movement as PetMovement;
  return { world, pet, movement, queue };
}

/** Steps the running trip by engine time, as the animation tick would, and keeps every place. */
async function walk(pet: Awaited<ReturnType<typeof walker>>["pet"], seconds: number): Promise<{ x: number; y: number }[]> {
  const seen = [];
  for (let t = 0; t < seconds && pet.movement.tripPlan(); t += TICK) {
    pet.engine.now += TICK;
    await pet.movement.stepTrip(TICK);
    seen.push({ ...pet.w.winPos });
  }
  return seen;
}

describe("trips", () => {
  it.each([
    ["leftmost", 0, 4, -1],
    ["rightmost", 0.9999, 516, 1],
  ])("walk to the %s spot of the strip, on the ground line, and store it", async (_name, r, x, face) => {
    const { pet, movement } = await walker([r], { x: 300, y: 425 });
    expect(pet.w).toMatchObject({ winW: 280, winH: 184, unit: 3 });
    await movement.startTrip("walk");
    expect(movement.tripPlan()).toMatchObject({ kind: "walk", targetX: x, targetY: 431, face });
    expect(pet.engine.trip).toEqual({ kind: "walk", face, phase: 0 });
    const seen = await walk(pet, 60);
    expect(movement.tripPlan()).toBeNull();
    expect(pet.engine.trip).toBeNull();
    expect(seen.at(-1)).toEqual({ x, y: 431 });
    expect(pet.prefs.values.position).toEqual({ x, y: 431 });
    // Whole pixels, a steady 2 px a tick at 26 px a second, never past the strip or the ground.
    let last = { x: 300, y: 425 };
    for (const p of seen) {
      expect(Number.isInteger(p.x) && Number.isInteger(p.y)).toBe(true);
      expect((p.x - last.x) * face).toBeGreaterThanOrEqual(1);
      expect((p.x - last.x) * face).toBeLessThanOrEqual(3);
      expect(p.y).toBeLessThanOrEqual(431);
      last = p;
    }
    expect(movement.nextTripAt() - pet.engine.now).toBeCloseTo(120, 6);
  });

  it("moves the window with one call a step and shows the four-phase gait", async () => {
    const { world, pet, movement } = await walker([0]);
    await movement.startTrip("walk");
    const phases = new Set<number>();
    for (let i = 0; i < 12; i++) {
      const before = world.calls.length;
      pet.engine.now += TICK;
      await movement.stepTrip(TICK);
      expect(world.calls.slice(before)).toEqual([`set_position ${JSON.stringify(pet.w.winPos)}`]);
      phases.add(pet.engine.trip?.phase ?? -1);
    }
    expect([...phases].sort()).toEqual([0, 1, 2, 3]);
  });

  it("a random spot less than 60 px away starts no trip; the every-second task tries again", async () => {
    // Home x 540; 0.99 * 512 + 4 = 511: 29 px away.
    const { world, pet, movement } = await walker([0.99, 0.99, 0.99, 0.2]);
    await everySecond(pet);
    await settle();
    expect(movement.tripPlan()).toBeNull();
    expect(movement.nextTripAt()).toBe(0);
    expect(world.calls.filter((c) => c.startsWith("set_position"))).toHaveLength(1);
    await everySecond(pet);
    await settle();
    expect(movement.tripPlan()).toMatchObject({ kind: "walk", targetX: 106 });
  });

  it.each([
    ["at the bottom, r 0.29", { x: 300, y: 425 }, 0.29, "climb"],
    ["at the bottom, r 0.3", { x: 300, y: 425 }, 0.3, "walk"],
    ["within 120 px of the top", { x: 300, y: 120 }, 0, "walk"],
    ["just below that", { x: 300, y: 121 }, 0, "climb"],
    // Home lies 24 px right of the walking strip, the sprite well inside the work area.
    ["at home", { x: 540, y: 425 }, 0, "climb"],
    ["with its sprite below the work area", { x: 300, y: 500 }, 0, "walk"],
  ])("a trip of no kind %s (%o, r %s) is a %s", async (_name, at, r, kind) => {
    const { movement } = await walker([r, 0], at);
    await movement.startTrip();
    expect(movement.tripPlan()?.kind).toBe(kind);
  });

  it("a 100 px climb goes up at 22 px a second, comes back down to the stored place and stores it", async () => {
    const { pet, movement } = await walker([0.25], { x: 300, y: 425 });
    await movement.startTrip("climb");
    expect(movement.tripPlan()).toMatchObject({ kind: "climb", targetX: 300, targetY: 325 });
    expect(pet.engine.trip?.kind).toBe("climb");
    const seen = await walk(pet, 30);
    const top = seen.findIndex((p) => p.y === 325);
    expect(top * TICK).toBeCloseTo(100 / 22, 0);
    expect(Math.min(...seen.map((p) => p.y))).toBe(325);
    expect(seen.every((p) => p.x === 300)).toBe(true);
    expect(seen.at(-1)).toEqual({ x: 300, y: 425 });
    expect(movement.tripPlan()).toBeNull();
    expect(pet.prefs.values.position).toEqual({ x: 300, y: 425 });
  });

  it("a climb never goes above 8 px under the work area's top", async () => {
    const { movement } = await walker([0.9999], { x: 300, y: 130 });
    await movement.startTrip("climb");
    expect(movement.tripPlan()?.targetY).toBe(8);
  });

  it("a climb with no stored place comes back to where it started", async () => {
    const { pet, movement } = await walker([0], { x: 300, y: 425 });
    pet.prefs.set("position", null);
    await movement.startTrip("climb");
    const seen = await walk(pet, 30);
    expect(Math.min(...seen.map((p) => p.y))).toBe(365);
    expect(pet.prefs.values.position).toEqual({ x: 300, y: 425 });
  });

  it.each<[string, (p: Awaited<ReturnType<typeof walker>>["pet"]) => void]>([
    ["a bubble", (p) => p.engine.say("hi", 5)],
    ["a click", (p) => p.engine.clicked()],
    ["typing", (p) => p.engine.keyPressed()],
    ["an agent starting work", (p) => p.engine.workStarted("claude:1")],
    ["a press on the sprite", (p) => void (p.input.pressing = true)],
    ["wandering turned off", (p) => p.prefs.set("wander", false)],
  ])("%s ends the trip where the pet stands and stores that place", async (_name, event) => {
    const { pet, movement } = await walker([0]);
    await movement.startTrip("walk");
    await walk(pet, 1);
    const stopped = { ...pet.w.winPos };
    expect(stopped.x).toBeLessThan(540);
    event(pet);
    pet.engine.now += TICK;
    await movement.stepTrip(TICK);
    expect(movement.tripPlan()).toBeNull();
    expect(pet.engine.trip).toBeNull();
    expect(pet.w.winPos).toEqual(stopped);
    expect(pet.prefs.values.position).toEqual(stopped);
    expect(movement.nextTripAt()).toBeGreaterThanOrEqual(pet.engine.now + 60);
  });

  it.each<[string, (p: Awaited<ReturnType<typeof walker>>["pet"]) => void]>([
    ["perching on", (p) => p.prefs.set("perch", true)],
    ["hidden", (p) => p.prefs.set("hidden", true)],
    ["peeking", (p) => void (p.w.peeking = true)],
    ["asleep", (p) => void (p.engine.rest = { kind: "asleep" })],
  ])("no wandering while %s", async (_name, change) => {
    const { pet, movement } = await walker();
    expect(movement.canWander()).toBe(true);
    change(pet);
    expect(movement.canWander()).toBe(false);
  });

  it("the debug aid starts a trip and speeds the clock, within bounds, only while debugging", async () => {
    const { world, pet, movement } = await walker([0], { x: 300, y: 425 });
    pet.input.passThrough = false;
    for (const value of ["0.5", "x", "1000"]) await onDebug(pet, { debug: "speed", value });
    expect(pet.tick.speed).toBe(1);
    await onDebug(pet, { debug: "speed", value: "10" });
    await onDebug(pet, { debug: "trip", value: "walk" });
    expect(movement.tripPlan()).toMatchObject({ kind: "walk", targetX: 4 });
    world.time.mono += TICK_MS;
    animationTick(pet);
    await settle();
    // Ten ticks' worth of engine time: 26 px a second for 10/12 s.
    expect(pet.engine.now).toBeCloseTo(10 / 12, 6);
    expect(pet.w.winPos.x).toBe(278);
    world.answers.debug = false;
    await onDebug(pet, { debug: "speed", value: "1" });
    expect(pet.tick.speed).toBe(10);
  });

  it("a pet left below a shrunken work area walks back up onto its ground line", async () => {
    // The walk reaches its x (160 px away) long before the ground line (369 px up).
    const { pet, movement } = await walker([0.9, 0.5], { x: 100, y: 800 });
    await movement.startTrip();
    expect(movement.tripPlan()).toMatchObject({ kind: "walk", targetX: 260, targetY: 431 });
    await walk(pet, 60);
    expect(movement.tripPlan()).toBeNull();
    expect(pet.w.winPos).toEqual({ x: 260, y: 431 });
  });
});

describe("a work area that no longer holds a wandering pet", () => {
  type Walker = Awaited<ReturnType<typeof walker>>;
  const moves = (world: Walker["world"]) => world.calls.filter((c) => c.startsWith("set_position")).length;

  it.each<[string, number[], { x: number; y: number }, "walk" | "climb" | null, WorkArea, { x: number; y: number }]>([
    // 1 s into a walk toward x 4 the pet stands at (276, 431).
    ["mid-walk, a panel over the lower 200 px", [0], { x: 300, y: 425 }, "walk", { x: 0, y: 0, w: 800, h: 400 }, { x: 276, y: 231 }],
    ["up the rope, the right half gone", [0.25], { x: 600, y: 425 }, "climb", { x: 0, y: 0, w: 400, h: 600 }, { x: 116, y: 431 }],
    ["standing still, the area now a monitor to the left", [], { x: 300, y: 425 }, null, { x: -1024, y: 0, w: 1024, h: 768 }, { x: -284, y: 599 }],
  ])("%s: back on the ground line within a second, trip ended, place stored", async (_name, random, at, kind, area, back) => {
    const { world, pet, movement } = await walker(random, at);
    if (kind) {
      await movement.startTrip(kind);
      await walk(pet, 1);
    } else movement.nextAt = pet.engine.now + 100;
    const nextAt = movement.nextTripAt();
    world.workArea = area;
    const before = moves(world);
    await everySecond(pet);
    await settle();
    expect(pet.w.winPos).toEqual(back);
    expect(world.windowAt).toEqual(back);
    expect(moves(world) - before).toBe(1);
    expect(movement.tripPlan()).toBeNull();
    expect(pet.engine.trip).toBeNull();
    expect(pet.prefs.values.position).toEqual(back);
    if (kind) expect(movement.nextTripAt()).toBeGreaterThanOrEqual(pet.engine.now + 60);
    else expect(movement.nextTripAt()).toBe(nextAt);
    // Inside now: the next seconds move nothing.
    await everySecond(pet);
    await settle();
    expect(moves(world) - before).toBe(1);
  });

  it.each<[string, (p: Walker["pet"]) => void]>([
    ["inside, nothing changed", () => {}],
    ["a third of a pixel below the ground line (a fractional scale)", (p) => void (p.w.winPos = { x: 300, y: 431 + 1 / 3 })],
    ["below it, but wandering off (the user put it there)", (p) => p.prefs.set("wander", false)],
    ["below it, but perching", (p) => p.prefs.set("perch", true)],
    ["below it, but hidden", (p) => p.prefs.set("hidden", true)],
    ["below it, but peeking", (p) => void (p.w.peeking = true)],
    ["below it, but pressed", (p) => void (p.input.pressing = true)],
  ])("a pet %s stays put", async (name, change) => {
    const { world, pet, movement } = await walker([], { x: 300, y: 431 });
    movement.nextAt = pet.engine.now + 100;
    if (name.startsWith("below")) world.workArea = { x: 0, y: 0, w: 800, h: 400 };
    change(pet);
    const before = moves(world);
    const at = { ...pet.w.winPos };
    for (let i = 0; i < 3; i++) await everySecond(pet);
    await settle();
    expect(moves(world)).toBe(before);
    expect(pet.w.winPos).toEqual(at);
  });
});

describe("perching", () => {
  const rect = (x: number, y: number, w: number, h: number): FrontWindow => ({ x, y, w, h });
  const size = { winW: 280, winH: 184, unit: 3 };

  it.each([
    ["a window with room above stands on its top edge", rect(100, 200, 400, 300), { x: 160, y: 31 }],
    ["a maximised window puts it on the bottom edge", rect(0, 0, 800, 600), { x: 260, y: 431 }],
    ["a window too high for the sprite puts it on the bottom edge", rect(100, 50, 400, 300), { x: 160, y: 181 }],
    ["a window off the right keeps the pet inside", rect(700, 300, 400, 300), { x: 520, y: 131 }],
  ])("%s", (_name, r, target) => {
    expect(perchPoint(r, WA, 0.5, size)).toEqual(target);
  });

  it.each([
    ["239 px wide", [rect(0, 100, 239, 300), rect(10, 100, 300, 300)], rect(10, 100, 300, 300)],
    ["159 px high", [rect(0, 100, 400, 159), rect(10, 100, 300, 300)], rect(10, 100, 300, 300)],
    ["right of the work area", [rect(792, 100, 400, 300)], null],
    ["left of the work area", [rect(-392, 100, 400, 300)], null],
    ["just over the edge", [rect(-391, 100, 400, 300)], rect(-391, 100, 400, 300)],
    ["no windows", [], null],
  ])("a front window %s", (_name, list, chosen) => {
    expect(perchWindow(list, WA)).toEqual(chosen);
  });

  it.each([
    ["home on a wide screen, the window past its edge but not the sprite", { x: 1020, y: 625 }, { x: 1020, y: 625 }],
    ["the sprite past the right edge", { x: 1100, y: 625 }, { x: 1068, y: 625 }],
    ["below and left of it", { x: -200, y: 700 }, { x: -68, y: 631 }],
    ["above it, the bubble's room may stick out", { x: 10, y: -80 }, { x: 10, y: -52 }],
  ])("a stored place %s", (_name, p, inside) => {
    expect(insideArea(p, { x: 0, y: 0, w: 1280, h: 800 }, size)).toEqual(inside);
  });

  /** A perching pet, its centre at x 300 (ratio 0.5 on a 400 px window at x 100). */
  async function percher(front: FrontWindow[]) {
    const { world, pet, movement } = await walker([], { x: 160, y: 425 });
    pet.prefs.set("wander", false);
    world.frontWindows = front;
    setPref(pet, "perch", true);
    await settle();
    return { world, pet, movement };
  }

  /** Animation ticks at 12 a second for the given seconds. */
  async function follow(world: Awaited<ReturnType<typeof percher>>["world"], seconds: number) {
    for (let t = 0; t < seconds; t += TICK) {
      world.time.mono += TICK_MS;
      animationTick(world.pet);
      await settle();
    }
  }

  it("moves onto the front window's top edge, then stays still", async () => {
    const { world, pet, movement } = await percher([rect(100, 200, 400, 300)]);
    expect(movement.perchState()).toEqual({ rect: rect(100, 200, 400, 300), to: { x: 160, y: 31 }, ratio: 0.5 });
    expect(movement.perchAway()).toBe(true);
    await follow(world, 2);
    expect(pet.w.winPos).toEqual({ x: 160, y: 31 });
    expect(movement.perchAway()).toBe(false);
    expect(pet.engine.trip).toBeNull();
    const before = world.calls.filter((c) => c.startsWith("set_position")).length;
    await follow(world, 1);
    expect(world.calls.filter((c) => c.startsWith("set_position"))).toHaveLength(before);
    // Perching never stores the place.
    expect(pet.prefs.values.position).toEqual({ x: 160, y: 425 });
  });

  it("the first step to a target 10 px away is 7.5 px, rounded to 8; a long one walks", async () => {
    const { pet, movement } = await percher([]);
    pet.engine.now = 1;
    movement.perchTarget = { x: 170, y: 425 };
    movement.followPerch(TICK);
    expect(pet.w.winPos).toEqual({ x: 168, y: 425 });
    expect(pet.engine.trip).toEqual({ kind: "walk", face: 1, phase: 1 });
    movement.perchTarget = { x: 60, y: 425 };
    movement.followPerch(TICK);
    // 40 % of 108 px, facing left.
    expect(pet.w.winPos.x).toBe(125);
    expect(pet.engine.trip?.face).toBe(-1);
    movement.perchTarget = { x: 125, y: 300 };
    movement.followPerch(TICK);
    expect(pet.w.winPos).toEqual({ x: 125, y: 375 });
    expect(pet.engine.trip).toBeNull();
  });

  it("follows a moved window, takes the same place on the next one, and goes home when none is left", async () => {
    const { world, pet, movement } = await percher([rect(100, 200, 400, 300)]);
    await follow(world, 2);
    world.frontWindows = [rect(200, 300, 400, 300)];
    await movement.pollPerch();
    await follow(world, 2);
    expect(pet.w.winPos).toEqual({ x: 260, y: 131 });
    world.frontWindows = [rect(0, 250, 600, 300)];
    await movement.pollPerch();
    expect(movement.perchState().ratio).toBe(0.5);
    await follow(world, 2);
    expect(pet.w.winPos).toEqual({ x: 160, y: 81 });
    world.frontWindows = [rect(0, 250, 200, 100)];
    await movement.pollPerch();
    await follow(world, 2);
    expect(pet.w.winPos).toEqual({ x: 160, y: 425 });
    // A panel now covers the stored place: home is held inside what is left.
    world.workArea = { x: 0, y: 0, w: 800, h: 400 };
    for (let i = 0; i < 8; i++) await movement.pollPerch();
    await follow(world, 2);
    expect(pet.w.winPos).toEqual({ x: 160, y: 231 });
  });

  it("polls 4 times a second for 2 s after a change, then once a second, and not at all when it cannot perch", async () => {
    const { world, pet, movement } = await percher([rect(100, 200, 400, 300)]);
    const asked = () => world.calls.filter((c) => c === "front_windows").length;
    const start = asked();
    for (let i = 0; i < 20; i++) await movement.pollPerch();
    // Polls 1-8 after the change, then the 9th, 13th and 17th.
    expect(asked() - start).toBe(8 + 3);
    world.frontWindows = [rect(100, 210, 400, 300)];
    for (let i = 0; i < 4; i++) await movement.pollPerch();
    expect(movement.perchState().rect).toEqual(rect(100, 210, 400, 300));
    const fast = asked();
    for (let i = 0; i < 4; i++) await movement.pollPerch();
    expect(asked() - fast).toBe(4);
    pet.prefs.set("hidden", true);
    const hidden = asked();
    await movement.pollPerch();
    expect(asked()).toBe(hidden);
    expect(movement.perchState().to).toBeNull();
  });

  it("a dropped pet stays where dropped until the window changes, then keeps the dropped ratio", async () => {
    const { world, pet, movement } = await percher([rect(100, 200, 400, 300)]);
    await follow(world, 2);
    world.cursor = async () => ({ x: 400, y: 100 });
    pressDown(pet, { button: 0, screenX: 300, screenY: 100, time: 0 });
    movement.followPerch(TICK);
    expect(pet.engine.trip).toBeNull();
    pet.input.dragMoved = true;
    pet.w.winPos = { x: 240, y: 31 };
    await world.pet.win.setPosition(240, 31);
    await pressUp(pet);
    expect(movement.perchState()).toMatchObject({ to: null, ratio: 0.7 });
    await movement.pollPerch();
    await follow(world, 1);
    expect(pet.w.winPos).toEqual({ x: 240, y: 31 });
    world.frontWindows = [rect(100, 300, 400, 300)];
    await movement.pollPerch();
    await follow(world, 2);
    expect(pet.w.winPos).toEqual({ x: 240, y: 131 });
    // Dropped far right of the window: held at 0.94 of its width.
    pet.input.dragMoved = true;
    pet.input.dragStart = { sx: 0, sy: 0, wx: 0, wy: 0, t: 0 };
    pet.w.winPos = { x: 500, y: 131 };
    await world.pet.win.setPosition(500, 131);
    await pressUp(pet);
    expect(movement.perchState().ratio).toBe(0.94);
  });

  it("a work area that shrinks brings the perching pet back inside", async () => {
    const { world, pet, movement } = await percher([rect(0, 0, 800, 600)]);
    await follow(world, 2);
    expect(pet.w.winPos).toEqual({ x: 160, y: 431 });
    world.workArea = { x: 0, y: 0, w: 400, h: 300 };
    for (let i = 0; i < 8; i++) await movement.pollPerch();
    await follow(world, 2);
    expect(pet.w.winPos).toEqual({ x: 120, y: 131 });
  });

  it.each<[string, FrontWindow[], (p: Awaited<ReturnType<typeof percher>>) => Promise<void>]>([
    [
      "a pet dropped on a maximised window",
      [rect(0, 0, 800, 600)],
      async ({ world, movement }) => {
        await follow(world, 2);
        movement.anchorPerch();
      },
    ],
    ["a pet with no window to sit on and no stored place", [], async ({ pet }) => pet.prefs.set("position", null)],
  ])("%s comes back to the nearest place inside a shrunken work area", async (_name, front, setUp) => {
    const p = await percher(front);
    const { world, pet, movement } = p;
    await setUp(p);
    await follow(world, 2);
    const x = pet.w.winPos.x;
    world.workArea = { x: 0, y: 0, w: 800, h: 300 };
    for (let i = 0; i < 8; i++) await movement.pollPerch();
    await follow(world, 2);
    expect(pet.w.winPos).toEqual({ x, y: 131 });
    // There now: no target, nothing moves.
    for (let i = 0; i < 8; i++) await movement.pollPerch();
    expect(movement.perchState().to).toBeNull();
    expect(movement.perchAway()).toBe(false);
  });

  it("turning perching off forgets the window and goes back to the stored place", async () => {
    const { world, pet, movement } = await percher([rect(100, 200, 400, 300)]);
    await follow(world, 2);
    setPref(pet, "perch", false);
    await settle();
    expect(movement.perchState()).toMatchObject({ rect: null, to: null });
    expect(pet.w.winPos).toEqual({ x: 160, y: 425 });
  });

  it("a new size while perched keeps the user's place for the user, and the pet on the window", async () => {
    const { world, pet, movement } = await percher([rect(100, 200, 400, 300)]);
    await follow(world, 2);
    expect(pet.w.winPos).toEqual({ x: 160, y: 31 });
    setPref(pet, "size", 4);
    await settle();
    // The user's place at (160, 425) with its bottom centre kept for a 280 × 228 window.
    expect(pet.prefs.values.position).toEqual({ x: 160, y: 381 });
    // Feet on the window's top edge at the new size, with no trip to the old size's target first.
    expect(movement.perchState().to).toEqual({ x: 160, y: -8 });
    await follow(world, 2);
    expect(pet.w.winPos).toEqual({ x: 160, y: -8 });
    world.frontWindows = [];
    await movement.pollPerch();
    await follow(world, 2);
    expect(pet.w.winPos).toEqual({ x: 160, y: 381 });
    world.frontWindows = [rect(100, 200, 400, 300)];
    await movement.pollPerch();
    await follow(world, 2);
    setPref(pet, "perch", false);
    await settle();
    expect(pet.w.winPos).toEqual({ x: 160, y: 381 });
    expect(pet.prefs.values.position).toEqual({ x: 160, y: 381 });
  });

  it("a refused front-window question ends that poll only", async () => {
    const { pet, movement } = await percher([rect(100, 200, 400, 300)]);
    vi.spyOn(pet.host, "frontWindows").mockRejectedValueOnce(new Error("gone"));
    movement.resetPerch();
    await expect(movement.pollPerch()).resolves.toBeUndefined();
    expect(movement.perchState().to).toBeNull();
    await movement.pollPerch();
    expect(movement.perchState().to).toEqual({ x: 160, y: 31 });
  });
});

describe("a window manager that keeps the window where it stands (sway, weston)", () => {
  it("believes the place the window has, and neither wanders nor perches", async () => {
    const { world, pet, movement } = await walker([], { x: 300, y: 425 });
    world.fixed = true;
    world.windowAt = { x: 500, y: 300 };
    world.frontWindows = [{ x: 100, y: 200, w: 400, h: 300 }];
    setPref(pet, "hidden", true);
    await settle();
    // Asked to peek, kept where it stands: believed there, not where it asked to be.
    expect(pet.w.winPos).toEqual({ x: 500, y: 300 });
    setPref(pet, "hidden", false);
    await settle();
    expect(pet.w.winPos).toEqual({ x: 500, y: 300 });
    expect(movement.canWander()).toBe(false);
    setPref(pet, "perch", true);
    await settle();
    expect(movement.canPerch()).toBe(false);
    const moves = world.calls.filter((c) => c.startsWith("set_position")).length;
    for (let t = 0; t < 3; t += TICK) {
      world.time.mono += TICK_MS;
      animationTick(pet);
      await settle();
    }
    expect(world.calls.filter((c) => c.startsWith("set_position"))).toHaveLength(moves);
    expect(pet.w.winPos).toEqual({ x: 500, y: 300 });
  });
});
