import { afterEach, describe, expect, it, vi } from "vitest";
import type { PetEngine } from "../core/engine";
import { renderFrame } from "../core/frame";
import { setLanguage } from "../shared/strings";
import { animationTick, everySecond, TICK_MS } from "./clock";
import { fakeWorld, settle } from "./fake-pet";
import { onDebug } from "./debug";
import { onCursor } from "./input";
import { spriteTop, type Pet } from "./pet";
import { startPet } from "./startup";
import { computeSize, drawFrame } from "./window";

afterEach(() => {
  vi.restoreAllMocks();
  setLanguage("ko");
});

function ticks(world: ReturnType<typeof fakeWorld>, n: number): number {
  const step = vi.spyOn(world.pet.engine, "tick");
  for (let i = 0; i < n; i++) {
    world.time.mono += TICK_MS;
    animationTick(world.pet);
  }
  const count = step.mock.calls.length;
  step.mockRestore();
  return count;
}

/** The pointer resting on the body's middle, read as the feed would send it. */
function pointerOnBody(pet: Pet): void {
  drawFrame(pet, true);
  onCursor(pet, [pet.w.winPos.x + pet.w.winW / 2, pet.w.winPos.y + spriteTop(pet) + 30 * pet.w.unit]);
  expect(pet.input.passThrough).toBe(false);
}

describe("animationTick", () => {
  it("a still pet away from the pointer steps every third tick; over the pet every tick", () => {
    const world = fakeWorld();
    expect(world.pet.engine.still).toBe(true);
    expect(ticks(world, 12)).toBe(4);
    pointerOnBody(world.pet);
    expect(ticks(world, 12)).toBe(12);
  });

  it("the skipped time goes into the next step, and a long pause gives 0.25 s", () => {
    const world = fakeWorld();
    const { pet } = world;
    pet.input.passThrough = false;
    world.time.mono += 2000;
    animationTick(pet);
    expect(pet.engine.now).toBeCloseTo(0.25, 10);
    pet.input.passThrough = true;
    ticks(world, 3);
    expect(pet.engine.now).toBeCloseTo(0.5, 6);
  });
});

describe("drawing", () => {
  const same = (a: Uint8ClampedArray, b: Uint8ClampedArray) => a.length === b.length && a.every((v, i) => v === b[i]);
  const asleep = (e: PetEngine): void => void Object.assign(e, { rest: { kind: "asleep" }, idleSeconds: 1000 });

  /** Ticks for 8 s; per tick whether the frame on the canvas is the engine's frame then. */
  function watch(set: (e: PetEngine) => void, passThrough: boolean) {
    const world = fakeWorld();
    const { pet } = world;
    const e = pet.engine;
    set(e);
    if (!passThrough) pointerOnBody(pet);
    let shown = new Uint8ClampedArray(0);
    let painted = 0;
    pet.canvas.paint = (frame) => {
      expect(same(frame.data, shown), "a frame like the last one drawn again").toBe(false);
      shown = frame.data.slice();
      painted += 1;
    };
    drawFrame(pet, true);
    const current: boolean[] = [];
    const ticks = 12 * 8;
    for (let i = 0; i < ticks; i++) {
      world.time.mono += TICK_MS;
      animationTick(pet);
      current.push(same(renderFrame(e.pose(), e.particles).data, shown));
    }
    return { e, painted, ticks, current };
  }

  // Petting sends up hearts; asleep over the pet, the "z" drifts one pixel at a time; a blink and
  // the breathing.
  it.each([
    ["petting", (e: PetEngine): void => void (e.pettingUntil = 1e9), false],
    ["asleep under the pointer", asleep, false],
    ["still", () => {}, true],
  ] as const)("%s: draws each frame that differs from the last one drawn, and no other", (_what, set, passThrough) => {
    const { painted, ticks, current } = watch(set, passThrough);
    expect(current.every(Boolean), "a changed frame not drawn").toBe(true);
    expect(painted).toBeGreaterThan(10);
    expect(painted).toBeLessThan(ticks);
  });

  it("asleep away from the pointer, the z's are drawn every third tick, where they are then", () => {
    const { e, painted, ticks, current } = watch(asleep, true);
    expect(e.stillAsleep).toBe(true);
    expect(current.join(" "), "three ticks in a row without the frame drawn").not.toMatch(/false false false/);
    expect(current.some((c) => !c), "every tick drawn").toBe(true);
    expect(painted).toBeGreaterThan(10);
    expect(painted - 1, "drawn more often than every third tick").toBeLessThanOrEqual(ticks / 3);
  });
});

describe("everySecond", () => {
  it("counts activity, saves at the 30th run, and reads the screen every 5th", async () => {
    const world = fakeWorld();
    const { pet } = world;
    world.answers.idle = 100;
    for (let i = 0; i < 29; i++) await everySecond(pet);
    expect(pet.stats.record.today).toMatchObject({ activeSeconds: 0, presentSeconds: 29 });
    expect(pet.prefs.values.stats.today.presentSeconds).toBe(0);
    await everySecond(pet);
    expect(pet.prefs.values.stats.today.presentSeconds).toBe(30);
    expect(world.calls.filter((c) => c === "screen_off")).toHaveLength(6);
    expect(world.calls.filter((c) => c === "fullscreen_active")).toHaveLength(15);
    expect(pet.engine.idleSeconds).toBe(100);
  });

  it("a full-screen program lowers the pet within 2 s and its end brings it back; with hidden on nothing moves", async () => {
    const world = fakeWorld();
    const { pet } = world;
    computeSize(pet);
    pet.prefs.set("position", { x: 540, y: 425 });
    pet.w.winPos = { x: 540, y: 425 };
    world.answers.fullscreen = true;
    await everySecond(pet);
    expect(pet.w.peeking).toBe(false);
    await everySecond(pet);
    expect(pet.w.peeking).toBe(true);
    expect(pet.w.winPos).toEqual({ x: 540, y: 455 });
    world.answers.fullscreen = false;
    await everySecond(pet);
    await everySecond(pet);
    expect(pet.w.winPos).toEqual({ x: 540, y: 425 });

    const hidden = fakeWorld();
    hidden.pet.prefs.set("hidden", true);
    hidden.answers.fullscreen = true;
    await everySecond(hidden.pet);
    await everySecond(hidden.pet);
    expect(hidden.pet.w.fullscreenPeek).toBe(true);
    expect(hidden.calls.some((c) => c.startsWith("set_position"))).toBe(false);
  });

  it("retries the keyboard feed every 2nd second and says so when it starts", async () => {
    setLanguage("en");
    const world = fakeWorld();
    const { pet } = world;
    pet.input.waitingForKeys = true;
    world.answers.startKeys = false;
    await everySecond(pet);
    await everySecond(pet);
    expect(pet.input.waitingForKeys).toBe(true);
    world.answers.startKeys = true;
    await everySecond(pet);
    expect(world.calls.filter((c) => c === "start_keys")).toHaveLength(1);
    await everySecond(pet);
    expect(pet.input.waitingForKeys).toBe(false);
    expect(pet.engine.message?.text).toBe("I can feel your typing now");
  });

  it("calls the timed steps of the later features at their periods", async () => {
    const world = fakeWorld();
    const { timekeeping, updates, movement } = world.pet;
    const greet = vi.spyOn(timekeeping, "showGreeting");
    const weather = vi.spyOn(timekeeping, "refreshWeather");
    const update = vi.spyOn(updates, "checkUpdate");
    const trip = vi.spyOn(movement, "startTrip");
    vi.spyOn(movement, "canWander").mockReturnValue(true);
    vi.spyOn(movement, "nextTripAt").mockReturnValue(0);
    world.pet.tick.secondCount = 3599;
    await everySecond(world.pet);
    expect(greet).toHaveBeenCalledTimes(1);
    expect(weather).toHaveBeenCalledWith(false);
    expect(update).toHaveBeenCalledWith("auto");
    expect(trip).toHaveBeenCalledTimes(1);
  });

  it("the debug aid's idle seconds: the pet dozes off at once, and the next input wakes it", async () => {
    const world = fakeWorld();
    const { pet } = world;
    world.answers.idle = 5;
    await onDebug(pet, { debug: "idle", value: "200" });
    await everySecond(pet);
    expect(pet.engine.idleSeconds).toBe(205);
    pet.engine.tick(0.1);
    expect(pet.engine.rest.kind).toBe("drowsy");
    world.answers.idle = 6;
    await everySecond(pet);
    expect(pet.engine.idleSeconds).toBe(206);
    world.answers.idle = 0;
    await everySecond(pet);
    expect(pet.engine.idleSeconds).toBe(0);
    world.answers.idle = 1;
    await everySecond(pet);
    expect(pet.engine.idleSeconds).toBe(1);
  });

  it("a rejected host command ends that run", async () => {
    const world = fakeWorld();
    world.pet.host.idleSeconds = () => Promise.reject(new Error("gone"));
    await expect(everySecond(world.pet)).rejects.toThrow("gone");
    expect(world.pet.stats.record.today.presentSeconds).toBe(0);
  });
});

describe("startPet", () => {
  it("first start: shows the window at home, stores welcomed, greets at 1.2 s, starts keys at 3 s, hints at 6.5 s", async () => {
    setLanguage("en");
    const world = fakeWorld();
    const { pet } = world;
    world.pet.prefs.values.language = "en";
    await startPet(pet);
    expect(world.calls[0]).toBe("platform_name");
    expect(world.calls).toContain('label "Tovri"');
    const order = world.calls.filter((c) => /^(set_size|set_position|click_through|show|on_moved|show_stage)/.test(c));
    expect(order).toEqual([
      'set_size {"w":280,"h":184}',
      'set_position {"x":540,"y":425}',
      "click_through true",
      "show",
      'set_position {"x":540,"y":425}',
      "show_stage",
    ]);
    expect(pet.prefs.values.welcomed).toBe(true);
    expect(pet.engine.action?.kind).toBe("drop");
    expect(world.timers.map((t) => t.at)).toEqual([1200, 3000, 6500]);
    expect(world.repeating.map((t) => t.every)).toEqual([TICK_MS, 1000, 250]);
    world.runLater(1200);
    expect(pet.engine.message?.text).toBe("Hi, I'm Tovri");
    world.runLater(3000);
    await settle();
    expect(world.calls).toContain("start_keys");
    expect(pet.input.waitingForKeys).toBe(false);
    world.runLater(6500);
    expect(pet.engine.message?.text).toBe("Settings are in the taskbar icon");
  });

  it("a returning, hidden user: peeks, starts keys without asking, prompts at 9 s (never on Windows)", async () => {
    const world = fakeWorld();
    const { pet } = world;
    const load = pet.prefs.load.bind(pet.prefs);
    pet.prefs.load = async () => {
      await load();
      Object.assign(pet.prefs.values, { welcomed: true, hidden: true, position: { x: 100, y: 100 } });
    };
    await startPet(pet);
    await settle();
    expect(pet.w.peeking).toBe(true);
    expect(world.calls).toContain("start_keys");
    expect(world.timers.map((t) => t.at)).toEqual([9000]);
    world.runLater(9000);
    await settle();
    expect(pet.engine.message).toBeNull();
  });

  it("a store that cannot be read: the pet starts on the defaults and shows", async () => {
    const world = fakeWorld();
    const { pet } = world;
    pet.prefs.load = () => Promise.reject("cannot read the store file prefs.json: Is a directory (os error 21)");
    await startPet(pet);
    expect(world.calls).toContain("show");
    expect(world.calls).toContain("show_stage");
    expect(pet.w.unit).toBe(3);
  });

  it("asks for its place again once shown, and draws the pet there where the window manager keeps the window on screen", async () => {
    for (const keeps of [false, true]) {
      const world = fakeWorld();
      const { pet } = world;
      const load = pet.prefs.load.bind(pet.prefs);
      pet.prefs.load = async () => {
        await load();
        pet.prefs.values.position = { x: -138, y: 300 };
      };
      // Pushed on screen as it is first shown; moved where asked after that, or kept there.
      const show = pet.win.show;
      const place = pet.win.place;
      pet.win.show = async () => {
        await show();
        world.windowAt = { x: 0, y: 300 };
        if (keeps) pet.win.place = async () => true;
      };
      await startPet(pet);
      const where = { x: -138, y: 300 };
      expect([pet.w.winPos, pet.w.sink, world.windowAt], `kept ${keeps}`).toEqual([
        where,
        { x: keeps ? -138 : 0, y: 0 },
        keeps ? { x: 0, y: 300 } : where,
      ]);
      expect(pet.engine.eyeCenter).toEqual({ x: where.x + 140, y: 300 + 52 + 27 * 3 });
      pet.win.place = place;
    }
  });

  it("draws the first frame without waiting for the tray icon", async () => {
    const world = fakeWorld();
    const { pet } = world;
    let made = (): void => {};
    pet.tray.create = () => new Promise<void>((resolve) => (made = resolve));
    const started = startPet(pet);
    // Start-up waits on several host answers first; never on the tray's.
    for (let i = 0; i < 50 && !world.calls.includes("show_stage"); i++) await settle();
    expect(world.calls).toContain("show_stage");
    made();
    await started;
  });

  it("files a stored day that has passed at once", async () => {
    const world = fakeWorld();
    const { pet } = world;
    pet.prefs.load = async () => {
      pet.prefs.values.stats = { day: "2026-03-06", keys: 5, workSeconds: 60, aiDone: 1 } as never;
    };
    await startPet(pet);
    expect(pet.stats.record.day).toBe("2026-03-07");
    expect(pet.stats.record.days["2026-03-06"].keys).toBe(5);
    expect(pet.stats.changed).toBe(true);
  });
});
