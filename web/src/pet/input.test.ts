import { afterEach, describe, expect, it, vi } from "vitest";
import { Bitmap } from "../core/bitmap";
import { fakeWorld, settle } from "./fake-pet";
import { bubbleClick, contextMenu, followPointer, hitTest, onCursor, pressDown, pressMove, pressUp, applyPawCursor } from "./input";
import { computeSize, moveTo, setPeeking } from "./window";

afterEach(() => vi.restoreAllMocks());

// A block of sprite pixels 20..22 × 20..22 and a faint shadow row below it, in a unit-3 window
// of 280 × 184: sprite pixel (c, r) starts at window (68 + 3c, 52 + 3r).
function world() {
  const w = fakeWorld();
  computeSize(w.pet);
  const frame = new Bitmap(48, 44);
  frame.fill(20, 20, 3, 3, [0, 0, 0, 255]);
  frame.fill(10, 40, 28, 2, [0, 0, 0, 46]);
  w.pet.w.lastFrame = frame;
  return w;
}

const at = (c: number, r: number) => [68 + 3 * c + 1, 52 + 3 * r + 1] as const;

describe("hit test", () => {
  it.each([
    ["on the pet", 21, 21, true],
    ["one pixel outside", 19, 21, true],
    ["one pixel outside, diagonally", 23, 23, true],
    ["two pixels outside", 18, 21, false],
    ["two pixels below", 21, 25, false],
    ["the shadow", 20, 41, false],
  ])("%s", (_name, c, r, hit) => {
    const { pet } = world();
    expect(hitTest(pet, ...at(c, r))).toBe(hit);
  });

  it("the shown bubble catches the mouse, edges included; nothing hits before the first frame", () => {
    const w = fakeWorld();
    computeSize(w.pet);
    expect(hitTest(w.pet, 140, 150)).toBe(false);
    Object.assign(w.bubble, { shown: true, left: 10, top: 5, w: 100, h: 30 });
    expect(hitTest(w.pet, 110, 35)).toBe(true);
    expect(hitTest(w.pet, 111, 35)).toBe(false);
  });
});

describe("cursor", () => {
  it("turns click-through off over the pet and on away from it, once per change", () => {
    const w = world();
    onCursor(w.pet, at(21, 21));
    onCursor(w.pet, [at(21, 21)[0] + 1, at(21, 21)[1]]);
    onCursor(w.pet, [5, 5]);
    expect(w.calls.filter((c) => c.startsWith("click_through"))).toEqual(["click_through false", "click_through true"]);
    expect(w.pet.engine.cursor).toEqual({ x: 5, y: 5 });
  });

  it("follows what is drawn under a pointer that stands still, and leaves a press alone", () => {
    const w = world();
    onCursor(w.pet, at(30, 21));
    const frame = new Bitmap(48, 44);
    frame.fill(29, 20, 3, 3, [0, 0, 0, 255]);
    w.pet.w.lastFrame = frame;
    expect(followPointer(w.pet)).toBe(true);
    // The window moved away from under it.
    w.pet.w.winPos = { x: 40, y: 0 };
    w.pet.input.pressing = true;
    followPointer(w.pet);
    expect(w.pet.input.passThrough).toBe(false);
    w.pet.input.pressing = false;
    expect(followPointer(w.pet)).toBe(false);
    expect(w.calls.filter((c) => c.startsWith("click_through"))).toEqual(["click_through false", "click_through true"]);
  });

  it("a reversal in steps of 2 px over the pet is one rub; over the bubble or while peeking none", () => {
    const rubs = (setup: (w: ReturnType<typeof world>) => void) => {
      const w = world();
      setup(w);
      const rubbed = vi.spyOn(w.pet.engine, "rubbed");
      const [x, y] = at(21, 21);
      for (const dx of [0, 2, 0, 2, 0, 1, 0]) onCursor(w.pet, [x + dx, y]);
      return rubbed.mock.calls.length;
    };
    expect(rubs(() => {})).toBe(3);
    expect(rubs((w) => Object.assign(w.bubble, { shown: true, left: 0, top: 0, w: 280, h: 184 }))).toBe(0);
    expect(rubs((w) => void (w.pet.w.peeking = true))).toBe(0);
  });

  it("divides by the window's scale on Windows and the primary one on macOS", () => {
    const w = world();
    w.pet.w.winScale = 2;
    w.pet.w.primaryScale = 1.5;
    w.pet.w.platform = "windows";
    onCursor(w.pet, [300, 300]);
    expect(w.pet.engine.cursor).toEqual({ x: 150, y: 150 });
    w.pet.w.platform = "macos";
    onCursor(w.pet, [300, 300]);
    expect(w.pet.engine.cursor).toEqual({ x: 200, y: 200 });
  });
});

describe("press, drag and click", () => {
  const down = { button: 0, screenX: 600, screenY: 500, time: 0 };
  const move = (dx: number, t = 16) => ({ button: 0, screenX: 600 + dx, screenY: 500, time: t });

  it("a press that moves 2 px is a click with the tap sound", async () => {
    const w = world();
    pressDown(w.pet, down);
    await pressMove(w.pet, move(2));
    await pressUp(w.pet);
    expect(w.sounds).toEqual(["tap"]);
    expect(w.pet.prefs.values.position).toBeNull();
  });

  it("3 px is a drag that moves the window and stores the position even back where it began", async () => {
    const w = world();
    await moveTo(w.pet, { x: 540, y: 425 });
    pressDown(w.pet, down);
    await pressMove(w.pet, move(3));
    expect(w.pet.engine.dragging).toBe(true);
    expect(w.pet.w.winPos).toEqual({ x: 543, y: 425 });
    expect(w.pet.engine.dragVX).toBeCloseTo(0.3 * (3 / 0.016), 6);
    await pressMove(w.pet, move(0, 32));
    await pressUp(w.pet);
    expect(w.sounds).toEqual([]);
    expect(w.pet.prefs.values.position).toEqual({ x: 540, y: 425 });
    expect(w.pet.engine.dragging).toBe(false);
  });

  it("in the shell the drag follows the pointer read from the screen: stale readings are dropped, the last counts", async () => {
    const w = world();
    await moveTo(w.pet, { x: 540, y: 425 });
    const replies: ((p: { x: number; y: number }) => void)[] = [];
    w.cursor = () => new Promise((reply) => replies.push(reply));
    pressDown(w.pet, down);
    // The events' own screen positions run ahead of the pointer while the window moves.
    const first = pressMove(w.pet, { ...move(40), screenY: 450 });
    const second = pressMove(w.pet, { ...move(90, 32), screenY: 400 });
    replies[1]({ x: 620, y: 470 });
    await second;
    expect(w.pet.w.winPos).toEqual({ x: 560, y: 395 });
    replies[0]({ x: 610, y: 480 });
    await first;
    expect(w.pet.w.winPos).toEqual({ x: 560, y: 395 });
    void pressMove(w.pet, move(200, 48));
    const up = pressUp(w.pet);
    replies[2]({ x: 650, y: 500 });
    await up;
    expect(w.pet.w.winPos).toEqual({ x: 590, y: 425 });
    expect(w.pet.prefs.values.position).toEqual({ x: 590, y: 425 });
    expect(w.calls.filter((c) => c.startsWith("set_position")).slice(-2)).toEqual([
      'set_position {"x":560,"y":395}',
      'set_position {"x":590,"y":425}',
    ]);
  });

  it.each([
    ["the page hears the release", true],
    ["only the shell tells of it", false],
  ])("where the window manager carries the drag, the page moves nothing and stores where it was put: %s", async (_, released) => {
    const w = world();
    await moveTo(w.pet, { x: 540, y: 425 });
    let letGo = () => {};
    w.carryDrag = () => new Promise((answer) => (letGo = () => answer(true)));
    pressDown(w.pet, down);
    await pressMove(w.pet, move(5));
    await pressMove(w.pet, move(40, 32));
    expect(w.pet.engine.dragging).toBe(true);
    // The window manager's move took it elsewhere than the page's reckoning.
    w.windowAt = { x: 700, y: 300 };
    const up = released ? pressUp(w.pet) : Promise.resolve();
    letGo();
    await up;
    await settle();
    expect(w.calls.filter((c) => c === "start_dragging")).toHaveLength(1);
    expect(w.calls.filter((c) => c.startsWith("set_position")).at(-1)).toBe('set_position {"x":540,"y":425}');
    expect(w.pet.w.winPos).toEqual({ x: 700, y: 300 });
    expect(w.pet.prefs.values.position).toEqual({ x: 700, y: 300 });
    expect(w.pet.engine.dragging).toBe(false);
    expect(w.sounds).toEqual([]);
    // The next drag asks again; this time the page moves the window.
    w.carryDrag = async () => false;
    pressDown(w.pet, down);
    await pressMove(w.pet, move(5));
    await pressUp(w.pet);
    expect(w.calls.filter((c) => c === "start_dragging")).toHaveLength(2);
    expect(w.pet.prefs.values.position).toEqual({ x: 705, y: 300 });
  });

  it("a drag the window manager carries from a place it kept on screen ends where the sprite shows", async () => {
    const w = world();
    const inside = (v: number, size: number, high: number) => Math.min(Math.max(v, 0), high - size);
    const keep = (x: number, y: number) => {
      w.windowAt = { x: inside(x, w.pet.w.winW, 800), y: inside(y, w.pet.w.winH, 600) };
    };
    vi.spyOn(w.pet.win, "setPosition").mockImplementation(async (x, y) => keep(x, y));
    // The move is taken, only not where asked.
    vi.spyOn(w.pet.win, "place").mockImplementation(async (x, y) => (keep(x, y), true));
    await moveTo(w.pet, { x: 540, y: 425 });
    const sink = { ...w.pet.w.sink };
    expect(sink.x > 0 && sink.y > 0).toBe(true);
    let letGo = () => {};
    w.carryDrag = () => new Promise((answer) => (letGo = () => answer(true)));
    pressDown(w.pet, down);
    await pressMove(w.pet, move(5));
    await pressMove(w.pet, move(40, 32));
    // The window manager's move carried the window, the sprite drawn aside in it along.
    w.windowAt = { x: 300, y: 200 };
    const up = pressUp(w.pet);
    letGo();
    await up;
    const shown = { x: 300 + sink.x, y: 200 + sink.y };
    expect([w.windowAt, w.pet.w.winPos, w.pet.w.sink]).toEqual([shown, shown, { x: 0, y: 0 }]);
    expect(w.pet.prefs.values.position).toEqual(shown);
  });

  it("a secondary press neither clicks nor drags; the context menu is built only in the shell", async () => {
    const w = world();
    const popup = vi.spyOn(w.pet.tray, "popup");
    expect(pressDown(w.pet, { ...down, button: 2 })).toBe(false);
    await pressMove(w.pet, move(20));
    await pressUp(w.pet);
    expect(w.sounds).toEqual([]);
    expect(w.pet.w.winPos).toEqual({ x: 0, y: 0 });
    contextMenu(w.pet);
    expect(popup).toHaveBeenCalledTimes(1);
    const outside = fakeWorld({ inShell: false });
    const outsidePopup = vi.spyOn(outside.pet.tray, "popup");
    contextMenu(outside.pet);
    expect(outsidePopup).not.toHaveBeenCalled();
  });

  it("a click on a full-screen peek only redraws; with hidden on it brings the pet up", async () => {
    const w = world();
    w.pet.w.fullscreenPeek = true;
    await setPeeking(w.pet, true);
    pressDown(w.pet, down);
    await pressUp(w.pet);
    expect(w.sounds).toEqual([]);
    expect(w.pet.w.peeking).toBe(true);
    w.pet.w.fullscreenPeek = false;
    w.pet.prefs.set("hidden", true);
    w.pet.prefs.set("position", { x: 300, y: 300 });
    pressDown(w.pet, down);
    await pressUp(w.pet);
    await settle();
    expect(w.pet.prefs.values.hidden).toBe(false);
    expect(w.pet.w.peeking).toBe(false);
    expect(w.pet.w.winPos).toEqual({ x: 300, y: 300 });
    expect(w.sounds).toEqual([]);
  });

  it("dragging a hidden, peeking pet ends peeking where it is dropped", async () => {
    const w = world();
    w.pet.prefs.set("hidden", true);
    w.pet.w.fullscreenPeek = true;
    await setPeeking(w.pet, true);
    const peekAt = { ...w.pet.w.winPos };
    pressDown(w.pet, down);
    await pressMove(w.pet, { button: 0, screenX: 600, screenY: 400, time: 20 });
    expect(w.pet.w.fullscreenPeek).toBe(false);
    await pressUp(w.pet);
    await settle();
    const dropped = { x: peekAt.x, y: peekAt.y - 100 };
    expect(w.pet.w.peeking).toBe(false);
    expect(w.pet.prefs.values.hidden).toBe(false);
    expect(w.pet.w.winPos).toEqual(dropped);
    expect(w.pet.prefs.values.position).toEqual(dropped);
  });

  it("a click on the bubble dismisses the message and runs its handler", () => {
    const w = world();
    const handler = vi.fn();
    w.pet.engine.say("hi", 5, { onClick: handler });
    bubbleClick(w.pet);
    expect(handler).toHaveBeenCalledTimes(1);
    expect(w.pet.engine.message).toBeNull();
  });
});

describe("paw cursor", () => {
  it("the paw cursor is the paw at twice its size with its hot spot at the centre", () => {
    const w = world();
    applyPawCursor(w.pet);
    expect(w.calls).toContain('cursor {"x":14,"y":10,"fallback":"pointer"}');
  });
});
