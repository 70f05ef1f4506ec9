import { describe, expect, it } from "vitest";
import type { WorkArea } from "../shared/host";
import { bubblePlacement, bubbleRoom } from "./bubble";
import { everySecond } from "./clock";
import { fakeWorld, settle } from "./fake-pet";
import type { Pet } from "./pet";
import { computeSize, drawFrame, moveTo } from "./window";

const SCREEN: WorkArea = { x: 0, y: 0, w: 1280, h: 800 };

describe("bubble placement", () => {
  // A 280 × 184 window whose bubble would end at y 100 (above the head) and be 30 px high.
  it.each([
    // what, window x, work area, bubble width → box left, tail (both window x)
    ["window only: wider than the window, the right margin wins", 500, null, 300, -22, 162],
    ["window only: centred", 500, null, 100, 90, 50],
    ["mid-screen: centred", 500, SCREEN, 250, 15, 125],
    ["home: the window sticks out 20 px at the right", 1020, SCREEN, 252, 6, 134],
    ["right edge: pushed left into what shows", 1100, SCREEN, 160, 18, 122],
    ["left edge: pushed right into what shows", -100, SCREEN, 160, 102, 38],
    ["left edge, sprite's centre off the screen: the tail stays under the box", -150, SCREEN, 100, 152, 7],
    ["a narrow work area (a second monitor) cuts the window on the right", 1300, { x: 1280, y: 0, w: 220, h: 800 }, 150, 48, 92],
    ["a narrow work area narrower than the bubble: the right margin wins", 1300, { x: 1280, y: 0, w: 220, h: 800 }, 250, -52, 192],
    ["a window off the work area: kept inside the window", 2000, SCREEN, 100, 90, 50],
  ])("%s", (_what, x, area, w, left, tip) => {
    const room = bubbleRoom(280, 184, { x, y: 600 }, area);
    const p = bubblePlacement(room, 280, w, 30, 100);
    expect([p.left, p.tip, p.top]).toEqual([left, tip, 70]);
    const overlaps = area !== null && x < area.x + area.w && x + 280 > area.x;
    if (overlaps && left >= 0) {
      // On the screen: 2 px inside the work area, and the tail under the box.
      expect(x + p.left).toBeGreaterThanOrEqual(Math.max(area!.x, x) + 2);
      expect(x + p.left + w).toBeLessThanOrEqual(Math.min(area!.x + area!.w, x + 280) - 2);
      expect(p.tip).toBeGreaterThanOrEqual(7);
      expect(p.tip).toBeLessThanOrEqual(w - 7);
    }
  });

  it.each([
    ["above the work area's top: pushed down into what shows", -60, 45, 62],
    ["inside: stands on its own line above the head", 200, 45, 55],
    ["a window near the top of the screen: 2 px below it", -1, 99, 3],
  ])("%s", (_what, y, h, top) => {
    const room = bubbleRoom(280, 184, { x: 500, y }, SCREEN);
    expect(bubblePlacement(room, 280, 100, h, 100).top).toBe(top);
  });

  it("the room is the part of the window on the work area, less 2 px", () => {
    expect(bubbleRoom(280, 184, { x: 1020, y: 631 }, SCREEN)).toEqual({ left: 2, right: 258, top: 2, bottom: 167 });
    expect(bubbleRoom(280, 184, { x: 1020, y: 631 }, null)).toEqual({ left: 2, right: 278, top: 2, bottom: 182 });
  });

  it("a window across the seam of two monitors takes the room of both", () => {
    const right = { x: 1280, y: 0, w: 1280, h: 768 }; // a panel at its bottom
    const at = { x: 1140, y: 600 };
    // On its own monitor only, 140 px: the bubble would squeeze into narrow lines.
    expect(bubbleRoom(280, 184, at, SCREEN)).toEqual({ left: 2, right: 138, top: 2, bottom: 182 });
    // The rows both hold: above the panel.
    expect(bubbleRoom(280, 184, at, SCREEN, [SCREEN, right])).toEqual({ left: 2, right: 278, top: 2, bottom: 166 });
    // A monitor that does not touch the window's part adds nothing.
    expect(bubbleRoom(280, 184, at, SCREEN, [{ x: 1280, y: 800, w: 1280, h: 800 }])).toEqual({ left: 2, right: 138, top: 2, bottom: 182 });
  });
});

describe("bubble on the pet's monitor", () => {
  async function atHome() {
    const w = fakeWorld();
    w.workArea = { ...SCREEN };
    computeSize(w.pet);
    await moveTo(w.pet, { x: 1020, y: 631 });
    drawFrame(w.pet, true);
    return w;
  }
  const say = (w: { pet: Pet }, text: string) => {
    w.pet.engine.say(text, 60);
    drawFrame(w.pet);
  };
  const asked = (w: { calls: string[] }) => w.calls.filter((c) => c === "work_area").length;

  it("asks for the work area when a bubble appears, then places it inside what shows", async () => {
    const w = await atHome();
    w.bubble.w = 240;
    say(w, "a long hint");
    // Not known yet: only the window bounds it.
    expect(w.bubble.maxWidth).toBe(276);
    await settle();
    expect(asked(w)).toBe(1);
    expect(w.bubble.maxWidth).toBe(256);
    expect(w.bubble.left).toBe(18);
    for (let i = 0; i < 5; i++) drawFrame(w.pet);
    say(w, "another text, still shown");
    await settle();
    expect(asked(w)).toBe(1);
  });

  it("asks again once the window stands on another monitor, not at each frame", async () => {
    const w = await atHome();
    say(w, "hi");
    await settle();
    w.workArea = { x: 1280, y: 0, w: 1024, h: 740 };
    await moveTo(w.pet, { x: 1400, y: 500 });
    for (let i = 0; i < 5; i++) drawFrame(w.pet);
    await settle();
    expect(asked(w)).toBe(2);
    expect(w.pet.w.area.known).toEqual(w.workArea);
    // Dropped where no monitor is: asked once for that place, then left alone.
    await moveTo(w.pet, { x: 5000, y: 500 });
    for (let i = 0; i < 5; i++) drawFrame(w.pet);
    await settle();
    drawFrame(w.pet);
    await settle();
    expect(asked(w)).toBe(3);
  });

  it("follows a changed work area every 5 s while a bubble shows, and never while none does", async () => {
    const w = await atHome();
    for (let i = 0; i < 10; i++) await everySecond(w.pet);
    expect(asked(w)).toBe(0);
    say(w, "hi");
    await settle();
    w.workArea = { x: 0, y: 0, w: 1200, h: 800 };
    for (let i = 0; i < 10; i++) await everySecond(w.pet);
    await settle();
    expect(asked(w)).toBe(3);
    expect(w.bubble.maxWidth).toBe(176);
  });
});
