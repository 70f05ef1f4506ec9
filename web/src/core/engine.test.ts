import { describe, expect, it } from "vitest";
import { PetEngine, type ActionKind } from "./engine";
import type { Particle, Pose } from "./pose";

const TICK = 1 / 12;

/** An engine whose random source always answers `r`, with its sounds collected. */
function makeEngine(r = 0.5) {
  const e = new PetEngine(() => r);
  const sounds: string[] = [];
  e.onSound = (name) => sounds.push(name);
  return { e, sounds };
}

/** Ticks `count` times at 1/12 s; `before` runs ahead of each tick with the tick's number (1-based). */
function ticks(e: PetEngine, count: number, before?: (i: number) => void) {
  for (let i = 1; i <= count; i++) {
    before?.(i);
    e.tick(TICK);
  }
}

/** Ticks until `done` holds; returns the number of ticks taken. */
function ticksUntil(e: PetEngine, done: () => boolean, limit = 20000, before?: (i: number) => void): number {
  for (let i = 1; i <= limit; i++) {
    before?.(i);
    e.tick(TICK);
    if (done()) return i;
  }
  throw new Error("condition never held");
}

const near = (v: number) => Math.round(v * 1e6) / 1e6;

/** Where a particle was made, read on the tick that made it (it has moved once at its new speed). */
function birth(p: Particle) {
  return { kind: p.kind, x: near(p.x - p.vx * p.age), y: near(p.y - p.vy * p.age) };
}

/** Collects the particles each tick adds, with the clock and place at which they appeared. */
function trackBirths(e: PetEngine) {
  const seen = new Set<Particle>();
  const births: { at: number; p: Particle; from: ReturnType<typeof birth> }[] = [];
  return {
    births,
    note() {
      for (const p of e.particles) {
        if (seen.has(p)) continue;
        seen.add(p);
        births.push({ at: e.now, p, from: birth(p) });
      }
    },
  };
}

function gaps(times: number[]): number[] {
  return times.slice(1).map((t, i) => Math.round((t - times[i]) * 12));
}

describe("clock, blinks and fidgets", () => {
  it("counts 1/12 s ticks exactly: first blink at 2 s for 0.13 s, first fidget at 14 s", () => {
    const { e } = makeEngine(0.5);
    const eyes: string[] = [];
    let fidgetTick = 0;
    ticks(e, 200, () => {
      if (e.action && !fidgetTick) fidgetTick = Math.round(e.now * 12);
      eyes.push(e.pose().eyes);
    });
    // eyes[i] is the pose after i ticks.
    expect(eyes.slice(23, 28)).toEqual(["open", "blink", "blink", "open", "open"]);
    expect(e.now).toBeCloseTo(200 / 12, 12);
    expect(fidgetTick).toBe(168);
  });

  it.each([
    [0, "hop"],
    [0.3, "lookAround"],
    [0.6, "wiggle"],
    [0.9, "lookAround"],
  ] as const)("a random %s picks the fidget %s", (r, kind) => {
    const { e } = makeEngine(r);
    ticks(e, 168);
    expect(e.action).toMatchObject({ kind, excited: false });
    expect(e.fidgetAt).toBeCloseTo(14 + 10 + r * 14, 9);
  });

  it("blinks twice in a row when the random source says so", () => {
    const { e } = makeEngine(0.1);
    ticks(e, 24);
    expect(e.blinkAt).toBeCloseTo(2.3, 9);
  });

  it("waits 6 s after the pet was busy before fidgeting", () => {
    const { e } = makeEngine(0.5);
    ticks(e, 150, (i) => i === 150 && e.keyPressed()); // typing from 12.4 s, before the first fidget
    ticksUntil(e, () => e.action !== null);
    const lastBusy = e.lastKey + 1.4;
    expect(e.now - lastBusy).toBeGreaterThanOrEqual(6 - TICK);
    expect(e.now - lastBusy).toBeLessThan(6 + TICK);
  });
});

describe("rest: drowsy, asleep, woken", () => {
  it("dozes off after 4 s of drowsiness, makes Z particles every 1.8 s and wakes with a bounce", () => {
    const { e } = makeEngine();
    e.idleSeconds = 181;
    e.tick(TICK);
    expect(e.rest.kind).toBe("drowsy");
    expect(e.pose().eyes).toBe("half");
    const drowsyAt = e.now;

    const track = trackBirths(e);
    ticksUntil(e, () => e.asleep);
    expect(e.now - drowsyAt).toBeGreaterThan(4);
    expect(e.now - drowsyAt).toBeLessThanOrEqual(4 + TICK);
    expect(e.pose().eyes).toBe("closed");
    track.note();
    expect(track.births).toHaveLength(1);
    expect(track.births[0].from).toEqual({ kind: "zSmall", x: 31, y: 13 });

    ticks(e, 80, () => track.note());
    const zs = track.births.filter((b) => b.p.kind.startsWith("z"));
    expect(zs.map((b) => b.p.kind)).toEqual(["zSmall", "zBig", "zSmall", "zBig"]);
    expect(gaps(zs.map((b) => b.at))).toEqual([22, 22, 22]); // the first tick 1.8 s on

    e.idleSeconds = 0;
    e.tick(TICK);
    expect(e.awake).toBe(true);
    expect(e.action).toMatchObject({ kind: "wake" });
    const pose = e.pose();
    expect(pose.eyes).toBe("sparkle");
    expect(pose.w).not.toBe(18); // squashed by the bounce
    ticks(e, 8);
    expect(e.action?.kind).toBe("wake");
    e.tick(TICK);
    expect(e.action).toBeNull();
  });

  it("goes from drowsy back to awake without any action when the user is back", () => {
    const { e } = makeEngine();
    e.idleSeconds = 181;
    ticks(e, 12);
    e.idleSeconds = 0.5;
    e.tick(TICK);
    expect(e.rest.kind).toBe("awake");
    expect(e.action).toBeNull();
  });

  it.each<[string, (e: PetEngine) => void, boolean]>([
    ["an action runs", (e) => e.start("lookAround"), false],
    ["agent work runs", (e) => e.workStarted("claude:1"), false],
    ["the pet is dragged", (e) => e.dragBegan(), false],
    ["the pet is melting", (e) => (e.melt = 0.5), false],
    ["a morph runs", (e) => e.changeShape("cat"), true],
  ])("with 181 idle seconds while %s, drowsy is %s", (_, setUp, drowsy) => {
    const { e } = makeEngine();
    setUp(e);
    e.idleSeconds = 181;
    e.tick(TICK);
    expect(e.rest.kind === "drowsy").toBe(drowsy);
  });
});

describe("typing and overheating", () => {
  it("alternates paws left first, lights a random key and lifts the paw after 0.09 s", () => {
    const { e } = makeEngine(0.5);
    e.keyPressed();
    expect(e.pose()).toMatchObject({ paws: "keyboard", pawDown: 0, litKey: 11, lookX: 0, lookY: 1 });
    e.tick(TICK);
    expect(e.pose()).toMatchObject({ paws: "keyboard", pawDown: 0, litKey: 11 });
    e.keyPressed();
    expect(e.pose().pawDown).toBe(1);
    e.tick(0.1);
    expect(e.pose()).toMatchObject({ paws: "keyboard", pawDown: -1, litKey: -1 });
    e.peeking = true;
    expect(e.pose().paws).toBe("feet");
    e.peeking = false;
    e.tick(1.4);
    expect(e.typing).toBe(false);
    expect(e.pose().paws).toBe("feet");
  });

  it("overheats after more than 2.5 s at 6 presses a second, sweats and steams, and cools with hysteresis", () => {
    const { e } = makeEngine(0.25);
    let every = 2; // ticks between presses: 2 is 6 a second
    let hotAt = -1;
    let overheatedAt = -1;
    const press = (i: number) => i % every === 0 && e.keyPressed();
    const track = trackBirths(e);
    ticksUntil(
      e,
      () => {
        if (hotAt < 0 && e.hotSince !== null) hotAt = e.now;
        return e.overheated;
      },
      400,
      press,
    );
    overheatedAt = e.now;
    expect(e.keyTimes.length).toBeGreaterThanOrEqual(18);
    expect(overheatedAt - hotAt).toBeGreaterThan(2.5);
    expect(overheatedAt - hotAt).toBeLessThanOrEqual(2.5 + TICK + 1e-9);
    expect(e.pose()).toMatchObject({ eyes: "focus", blush: true, paws: "keyboard" });

    ticks(e, 48, (i) => (press(i), track.note()));
    const sweat = track.births.filter((b) => b.p.kind === "sweat");
    const steam = track.births.filter((b) => b.p.kind === "steam");
    expect(new Set(gaps(sweat.map((b) => b.at)))).toEqual(new Set([5])); // first tick 0.4 s on
    expect(new Set(gaps(steam.map((b) => b.at)))).toEqual(new Set([8])); // first tick 0.6 s on
    expect(sweat[0].from).toMatchObject({ x: 9, y: 18 }); // random 0.25: the left side
    expect(sweat[0].p).toMatchObject({ vx: -10, ay: 45, life: 0.7 });
    expect(steam[0].from).toMatchObject({ x: 15 + 0.25 * 12, y: 12 });

    // 4 a second keeps the flag, 2 a second clears it once 10 or fewer presses remain in 3 s.
    every = 3;
    ticks(e, 36, press);
    expect(e.overheated).toBe(true);
    every = 6;
    ticksUntil(e, () => !e.overheated, 400, press);
    expect(e.keyTimes.length).toBeLessThanOrEqual(10);
    expect(e.typing).toBe(true);

    every = 2;
    ticksUntil(e, () => e.overheated, 400, press);
    const lastKey = e.lastKey;
    ticksUntil(e, () => !e.overheated);
    expect(e.now - lastKey).toBeGreaterThanOrEqual(1.4 - 1e-9);
    expect(e.now - lastKey).toBeLessThan(1.4 + TICK);
  });
});

describe("petting and melting", () => {
  it("starts petting at the third rub within 1.2 s, melts after 3 s, and drains back with a hop", () => {
    const { e } = makeEngine(0.5);
    e.rubbed();
    e.tick(0.5);
    e.rubbed();
    e.tick(0.5);
    expect(e.petting).toBe(false);
    e.tick(0.3); // the first rub is now 1.3 s old
    e.rubbed();
    expect(e.petting).toBe(false);
    e.rubbed();
    expect(e.petting).toBe(true);
    expect(e.pose()).toMatchObject({ eyes: "happy", blush: true });

    const track = trackBirths(e);
    const rub = (i: number) => i % 3 === 0 && e.rubbed();
    ticks(e, 36, (i) => (rub(i), track.note())); // 3 s of petting
    const hearts = track.births.filter((b) => b.p.kind === "heart");
    expect(new Set(gaps(hearts.map((b) => b.at)))).toEqual(new Set([7])); // first tick 0.55 s on
    expect(hearts[0].from).toMatchObject({ x: 10 + 0.5 * 21, y: 11 });
    expect(e.melt).toBe(0);

    ticksUntil(e, () => e.melt === 1, 400, rub);
    ticks(e, 7, (i) => (rub(i), track.note()));
    expect(e.pose()).toMatchObject({ w: 30, h: 7, earDrop: 1, paws: "feet", eyes: "happy" });
    expect(track.births[track.births.length - 1].from).toMatchObject({ kind: "heart", y: 20 });

    ticksUntil(e, () => !e.petting); // that tick already drains
    const drainTicks = 1 + ticksUntil(e, () => e.melt === 0);
    expect(drainTicks).toBeGreaterThanOrEqual(6); // 0.5 s
    expect(drainTicks).toBeLessThanOrEqual(7);
    expect(e.action).toMatchObject({ kind: "hop" });
  });

  it("ends petting and melting at once when a drag begins", () => {
    const { e } = makeEngine();
    e.melt = 0.8;
    e.rubbed();
    e.rubbed();
    e.rubbed();
    e.dragBegan();
    expect(e.petting).toBe(false);
    expect(e.melt).toBe(0);
    e.tick(TICK);
    expect(e.action).toBeNull();
  });
});

describe("clicks, messages and sounds", () => {
  it("dismisses a shown message without jumping, playing or calling its handler", () => {
    const { e, sounds } = makeEngine();
    let called = 0;
    e.say("hi", 6, { onClick: () => called++ });
    e.clicked();
    expect(e.message).toBeNull();
    expect(e.action).toBeNull();
    expect(e.particles).toEqual([]);
    expect(sounds).toEqual([]);
    expect(called).toBe(0);
  });

  it.each([
    [0.25, "heart", 14 + 0.25 * 14],
    [0.75, "star", 14 + 0.75 * 14],
  ])("a click with random %s jumps, taps and throws a %s", (r, kind, x) => {
    const { e, sounds } = makeEngine(r);
    e.clicked();
    expect(e.action).toMatchObject({ kind: "jump", excited: false });
    expect(e.particles).toEqual([{ kind, x, y: 9, vx: 0, vy: -8, ay: 0, age: 0, life: 0.9 }]);
    expect(sounds).toEqual(["tap"]);
  });

  it("hands back the message's handler on dismissMessage, and nothing without a message", () => {
    const { e } = makeEngine();
    expect(e.dismissMessage()).toBeUndefined();
    const handler = () => {};
    e.say("update", 30, { caption: "v2", onClick: handler });
    expect(e.dismissMessage()).toBe(handler);
    expect(e.message).toBeNull();
  });

  it.each<[string, (e: PetEngine) => void, string[], number, ActionKind | null]>([
    ["attention with sound null", (e) => e.attention("a", { sound: null }), [], 20, "wiggle"],
    ["attention without a sound", (e) => e.attention("a", { caption: "c" }), ["alert"], 20, "wiggle"],
    ["attention with its own sound and length", (e) => e.attention("a", { seconds: 5, sound: "timer" }), ["timer"], 5, "wiggle"],
    ["celebrate without a sound", (e) => e.celebrate("a"), ["done"], 8, "jump"],
    ["celebrate with the timer sound", (e) => e.celebrate("a", { sound: "timer" }), ["timer"], 8, "jump"],
    ["worry", (e) => e.worry("a", "c"), ["alert"], 20, "shiver"],
    ["say", (e) => e.say("a"), [], 6, null],
  ])("%s plays %j and shows the message for %s s", (_, act, expected, seconds, action) => {
    const { e, sounds } = makeEngine();
    e.tick(1);
    act(e);
    expect(sounds).toEqual(expected);
    expect(e.message?.until).toBe(1 + seconds);
    expect(e.action?.kind ?? null).toBe(action);
    e.tick(seconds);
    expect(e.message).not.toBeNull();
    e.tick(TICK);
    expect(e.message).toBeNull();
  });

  it("celebrates with an excited jump and three stars, worries with a sweat drop", () => {
    const { e } = makeEngine();
    e.celebrate("done", { caption: "Claude" });
    expect(e.action?.excited).toBe(true);
    expect(e.pose().eyes).toBe("sparkle");
    expect(e.particles.map((p) => [p.kind, p.x, p.y, p.vy, p.life])).toEqual([
      ["star", 8, 8, -5, 1.1],
      ["star", 21, 13, -5, 1.1],
      ["star", 34, 8, -5, 1.1],
    ]);
    expect(e.bubble()).toEqual({ caption: "Claude", text: "done" });
    e.worry("oops");
    expect(e.particles[3]).toMatchObject({ kind: "sweat", x: 34, y: 16, vx: 6, vy: -6, ay: 30, life: 0.9 });
  });

  it("wakes a sleeping pet with the wake action when it speaks, types or starts work", () => {
    for (const act of [(e: PetEngine) => e.say("hi"), (e: PetEngine) => e.keyPressed(), (e: PetEngine) => e.workStarted("k")]) {
      const { e } = makeEngine();
      e.rest = { kind: "asleep" };
      act(e);
      expect(e.awake).toBe(true);
      expect(e.action?.kind).toBe("wake");
    }
  });
});

describe("shape morph", () => {
  it("rises from 0 to 100 percent over 0.7 s and ends with a hop", () => {
    const { e } = makeEngine();
    e.changeShape("cat");
    expect(e.pose()).toMatchObject({ shape: "cat", morphFrom: "tovri", morph: 0 });
    e.tick(0.35);
    expect(e.pose().morph).toBe(50);
    e.tick(0.35);
    expect(e.pose()).toMatchObject({ morphFrom: "tovri", morph: 100 });
    e.tick(TICK);
    expect(e.pose()).toMatchObject({ shape: "cat", morphFrom: null });
    expect(e.action).toMatchObject({ kind: "hop" });
  });

  it("changes nothing for the same shape, and lets a running morph finish towards a shape set without one", () => {
    const { e } = makeEngine();
    e.changeShape("tovri");
    expect(e.morphFrom).toBeNull();
    e.changeShape("dog");
    e.tick(0.2);
    e.changeShape("bear", false);
    expect(e.pose()).toMatchObject({ shape: "bear", morphFrom: "tovri", morph: 29 });
    e.rest = { kind: "asleep" };
    e.melt = 0.4;
    e.changeShape("chick", false);
    expect(e.awake).toBe(true);
    expect(e.melt).toBe(0);
    expect(e.action).toBeNull(); // awake without the wake action
  });
});

describe("poses", () => {
  it.each([
    [600, 2],
    [-300, -1],
    [100, 0],
    [-100, 0],
    [400, 1],
    [-400, -1],
    [-5000, -2],
  ])("while dragged at %s px/s the ear tilt is %s and nothing else shows", (vx, tilt) => {
    const { e } = makeEngine();
    e.keyPressed();
    e.start("jump", true);
    e.melt = 0.7;
    e.trip = { kind: "walk", face: 1, phase: 1 };
    e.dragBegan();
    e.keyPressed();
    e.dragVX = vx;
    const pose = e.pose();
    expect(pose).toMatchObject({ w: 16, h: 21, earDrop: 3, eyes: "open", lookX: 0, lookY: 0, mouth: true, paws: "dangle", shadow: false, dy: 0 });
    expect(Object.is(pose.earTilt, tilt)).toBe(true);
    e.dragEnded();
    expect(e.dragVX).toBe(0);
    expect(e.action?.kind).toBe("land");
  });

  it.each<[string, number, Partial<Pose>]>([
    ["walk", 5, { step: 1, face: -1, lookX: -1, lookY: 0, dy: -1, shadow: true, eyes: "open" }],
    ["walk", 2, { step: 2, face: -1, dy: 0 }],
    ["climb", 7, { climb: 3, lookY: -1, shadow: false, step: -1, eyes: "open" }],
  ])("a %s at phase %s shows its step, with drowsy eyes opened and no action applied", (kind, phase, expected) => {
    const { e } = makeEngine();
    e.rest = { kind: "drowsy", since: 0 };
    e.start("shiver");
    e.trip = { kind: kind as "walk" | "climb", face: -1, phase };
    expect(e.pose()).toMatchObject({ ...expected, dx: 0 }); // the shiver is not applied
  });

  it.each([
    [{ x: -10000, y: -10000 }, { x: -1, y: -1 }],
    [{ x: 19, y: -19 }, { x: 0, y: 0 }],
    [{ x: 37, y: 0 }, { x: 1, y: 0 }],
    [{ x: 30, y: 61 }, { x: 0, y: 1 }],
    [{ x: -37, y: -61 }, { x: -1, y: -1 }],
    [{ x: 36, y: 60 }, { x: 0, y: 0 }],
  ])("the eyes look from the pointer offset %j towards %j", (cursor, look) => {
    const { e } = makeEngine();
    e.eyeCenter = { x: 100, y: 200 };
    e.cursor = cursor.x === -10000 ? cursor : { x: 100 + cursor.x, y: 200 + cursor.y };
    expect(e.lookDirection()).toEqual(look);
    expect(e.pose()).toMatchObject({ lookX: look.x, lookY: look.y });
  });

  it("breathes one pixel shorter in the second half of each period, slower asleep", () => {
    const heights = (asleep: boolean) => {
      const { e } = makeEngine();
      if (asleep) e.rest = { kind: "asleep" };
      return [0.1, 0.7, 1.3, 2.0].map((t) => ((e.now = t), e.pose().h));
    };
    expect(heights(false)).toEqual([18, 17, 18, 17]);
    expect(heights(true)).toEqual([18, 18, 17, 17]);
  });

  it("looks up, switching sides every 1.6 s, while an agent works", () => {
    const { e } = makeEngine();
    e.workStarted("codex:1");
    e.tick(1);
    expect(e.pose()).toMatchObject({ lookX: 1, lookY: -1 });
    e.tick(1);
    expect(e.pose()).toMatchObject({ lookX: -1, lookY: -1 });
  });

  it.each<[ActionKind, boolean, number, Partial<Pose>]>([
    ["jump", false, 0.04, { w: 22, h: 14, dy: 0, eyes: "open" }],
    ["jump", true, 0.1, { w: 16, h: 20, dy: -3, paws: "dangle", eyes: "sparkle" }],
    ["jump", false, 0.3, { w: 18, h: 18, dy: -8, paws: "dangle" }],
    ["jump", false, 0.45, { w: 16, h: 20, dy: -5, paws: "dangle" }],
    ["jump", false, 0.55, { dy: -1, paws: "feet" }],
    ["jump", false, 0.7, { w: 20, h: 15 }],
    ["wake", false, 0.2, { w: 16, h: 20, dy: -7, eyes: "sparkle" }],
    ["hop", false, 0.03, { w: 20, h: 16 }],
    ["hop", false, 0.2, { w: 18, dy: -4 }],
    ["hop", false, 0.4, { w: 20, h: 16, dy: 0 }],
    ["land", false, 0.05, { w: 22, h: 14 }],
    ["land", false, 0.25, { w: 16, h: 20 }],
    ["land", false, 0.32, { w: 18, h: 18 }],
    ["lookAround", false, 0.5, { lookX: -1, lookY: 0 }],
    ["lookAround", false, 1.0, { lookX: 1 }],
    ["lookAround", false, 1.5, { lookX: 0 }],
    ["wiggle", false, 0.05, { earTilt: 1 }],
    ["wiggle", false, 0.15, { earTilt: -1 }],
    ["shiver", false, 0.03, { dx: 1 }],
    ["shiver", false, 0.09, { dx: 0 }],
  ])("%s (excited %s) at %s s gives %j", (kind, excited, n, expected) => {
    const { e } = makeEngine();
    e.now = 12; // breathing: full height until 12.6 s, one pixel shorter after
    e.start(kind, excited);
    e.now = 12 + n;
    expect(e.pose()).toMatchObject(expected);
  });

  it.each<[number, Partial<Pose>]>([
    [0, { dy: -24, w: 16, h: 20, paws: "dangle", shadow: false }],
    [0.1, { dy: -18, shadow: false }],
    [0.19, { dy: -11, shadow: false }],
    [0.25, { dy: -7, shadow: true, paws: "dangle" }],
    [0.34, { dy: -1 }],
    [0.4, { dy: 0, w: 24, h: 12, paws: "feet" }],
    [0.5, { w: 20, h: 16 }],
    [0.6, { w: 16, h: 19, eyes: "open" }],
    [0.7, { w: 18, h: 17, eyes: "blink" }],
    [0.85, { eyes: "open" }],
  ])("the drop entrance at %s s gives %j", (n, expected) => {
    const { e } = makeEngine();
    e.entrance();
    if (n > 0) e.tick(n);
    expect(e.action?.kind).toBe("drop");
    expect(e.pose()).toMatchObject(expected);
  });

  it("never lets an action squash the body below 6 pixels", () => {
    const { e } = makeEngine();
    e.melt = 1;
    e.entrance();
    e.now = 0.4; // squash 3 on the melted 7-pixel body
    expect(e.pose()).toMatchObject({ w: 36, h: 6 });
  });
});

describe("agent work, bubbles and weather", () => {
  it("forgets a work key that was never ended after 900 s; a restart renews it", () => {
    const { e } = makeEngine();
    e.workStarted("a");
    e.workStarted("b");
    e.tick(450);
    e.workStarted("b");
    e.tick(450);
    expect([...e.working.keys()]).toEqual(["a", "b"]);
    e.tick(0.5);
    expect([...e.working.keys()]).toEqual(["b"]);
    e.workEnded("missing");
    e.workEnded("b");
    expect(e.thinking).toBe(false);
    expect(e.bubble()).toBeNull();
  });

  it.each<[string, (e: PetEngine) => void, { caption?: string; text: string } | null]>([
    ["nothing", () => {}, null],
    ["only the timer", (e) => (e.timerText = "24:59"), { text: "24:59" }],
    ["thinking and the timer", (e) => (e.workStarted("k"), (e.timerText = "24:59")), { text: "..." }],
    ["thinking while peeking", (e) => (e.workStarted("k"), (e.peeking = true)), null],
    ["thinking and the timer while peeking", (e) => (e.workStarted("k"), (e.peeking = true), (e.timerText = "5:00")), { text: "5:00" }],
    ["a message while thinking", (e) => (e.workStarted("k"), e.say("hi", 6, { caption: "Codex" })), { caption: "Codex", text: "hi" }],
    ["a message without caption while peeking", (e) => ((e.peeking = true), e.say("hi")), { text: "hi" }],
  ])("with %s the bubble shows %j", (_, setUp, expected) => {
    const { e } = makeEngine();
    e.now = 1; // floor(1 / 0.4) mod 3 + 1 = 3 dots
    setUp(e);
    expect(e.bubble()).toEqual(expected);
  });

  it("counts the thinking dots up every 0.4 s", () => {
    const { e } = makeEngine();
    e.workStarted("k");
    expect([0.1, 0.5, 0.9, 1.3].map((t) => ((e.now = t), e.bubble()?.text))).toEqual([".", "..", "...", "."]);
  });

  it.each<["rain" | "snow" | "hot" | "cold", number, string | null, Partial<Pose>]>([
    ["rain", 1, "rain", {}],
    ["snow", 4, "snow", {}],
    ["hot", 9, "sweat", { blush: true }],
    ["cold", 0, null, { dx: 1 }],
  ])("weather %s makes a particle every %s ticks", (kind, every, particle, pose) => {
    const { e } = makeEngine(0.75);
    const track = trackBirths(e);
    e.weather(kind);
    expect(e.pose()).toMatchObject(pose);
    expect(e.action?.kind ?? null).toBe(kind === "cold" ? "shiver" : null);
    ticks(e, 36, () => track.note());
    track.note();
    const born = track.births.filter((b) => b.p.kind === particle);
    if (particle === null) expect(track.births).toEqual([]);
    else expect(new Set(gaps(born.map((b) => b.at)))).toEqual(new Set([every]));
    ticks(e, 25);
    expect(e.effect).toBeNull(); // 5 s by default
  });

  it("starts the hot-weather sweat on the right for a high random", () => {
    const { e } = makeEngine(0.75);
    e.weather("hot", 6);
    e.tick(TICK);
    expect(birth(e.particles[0])).toMatchObject({ kind: "sweat", x: 34, y: 17 });
    expect(e.particles[0]).toMatchObject({ vx: 8, ay: 40, life: 0.7 });
  });

  it("is still only when nothing moves, and moves and retires particles", () => {
    const { e } = makeEngine();
    expect(e.still).toBe(true);
    e.add("star", 0, 0, { vx: 12, vy: -6, ay: 12, life: 0.5 });
    expect(e.still).toBe(false);
    e.tick(0.25);
    expect(e.particles[0]).toMatchObject({ age: 0.25, vy: -3, x: 3, y: -0.75 });
    e.tick(0.25);
    expect(e.particles).toHaveLength(1);
    e.tick(0.01);
    expect(e.particles).toEqual([]);
    expect(e.still).toBe(true);
  });
});
