import { describe, expect, it } from "vitest";
import { fakeWorld } from "./fake-pet";
import { quietRegion, syncQuiet } from "./quiet";
import { computeSize, updateEyeCenter } from "./window";

// A pet whose window stands at (400, 600), its eyes where the page puts them.
function world() {
  const w = fakeWorld();
  computeSize(w.pet);
  w.pet.w.winPos = { x: 400, y: 600 };
  updateEyeCenter(w.pet);
  return w;
}

describe("quiet region", () => {
  const { pet } = world();
  const e = pet.engine;
  const win = { left: 400, top: 600, right: 400 + pet.w.winW, bottom: 600 + pet.w.winH };
  const look = (x: number, y: number) => {
    e.cursor = { x, y };
    return e.lookDirection();
  };

  it.each([
    ["far up and left", 30, 20, 1],
    ["above the eyes", 540, 100, 1],
    ["right of the window, level with the eyes", 1500, 690, 1],
    ["just beside the margin", 1000, 700, 1],
    ["at a doubled scale", 60, 300, 2],
  ])("%s: holds the pointer, keeps clear of the window, and the eyes look one way all over it", (_n, x, y, scale) => {
    e.cursor = { x, y };
    const rect = quietRegion(e.lookCell(), win, { x: x * scale, y: y * scale }, scale);
    expect(rect).not.toBeNull();
    const [l, t, r, b] = (rect as number[]).map((v) => v / scale);
    expect(l < x && x < r && t < y && y < b).toBe(true);
    const overlaps = l < win.right + 8 && r > win.left - 8 && t < win.bottom + 8 && b > win.top - 8;
    expect(overlaps).toBe(false);
    const want = look(x, y);
    const clamp = (v: number) => Math.max(-5000, Math.min(5000, v));
    for (const fx of [0, 0.5, 1]) {
      for (const fy of [0, 0.5, 1]) {
        const px = clamp(l) + (clamp(r) - clamp(l)) * fx;
        const py = clamp(t) + (clamp(b) - clamp(t)) * fy;
        expect(look(px, py), `${px}, ${py}`).toEqual(want);
      }
    }
  });

  it("none on the window or within its margin", () => {
    for (const [x, y] of [[450, 650], [395, 650], [win.right + 4, 700], [500, 599]]) {
      e.cursor = { x, y };
      expect(quietRegion(e.lookCell(), win, { x, y }, 1), `${x}, ${y}`).toBeNull();
    }
  });
});

describe("syncing the quiet region", () => {
  const quietCalls = (calls: string[]) => calls.filter((c) => c.startsWith("cursor_quiet"));

  it("sent for each new place, not again for the same; none while a press lasts; anew once the window moved", () => {
    const w = world();
    const { pet } = w;
    const feed = (x: number, y: number) => {
      pet.input.lastPayload = { x, y };
      pet.engine.cursor = { x, y };
      syncQuiet(pet);
    };
    feed(30, 20);
    feed(30, 20);
    expect(quietCalls(w.calls)).toHaveLength(1);
    expect(quietCalls(w.calls)[0]).toContain('"at":[30,20]');
    feed(40, 20);
    expect(quietCalls(w.calls)).toHaveLength(2);
    pet.input.pressing = true;
    syncQuiet(pet);
    syncQuiet(pet);
    expect(quietCalls(w.calls).slice(2)).toEqual(['cursor_quiet {"at":[40,20],"rect":null}']);
    pet.input.pressing = false;
    syncQuiet(pet);
    pet.w.winPos = { x: 10, y: 10 };
    updateEyeCenter(pet);
    syncQuiet(pet);
    const last = quietCalls(w.calls);
    expect(last).toHaveLength(5);
    // The window now stands around the pointer: nothing may be held back.
    expect(last[4]).toContain('"rect":null');
  });

  it("none outside the shell", () => {
    const w = fakeWorld({ inShell: false });
    w.pet.input.lastPayload = { x: 1, y: 1 };
    syncQuiet(w.pet);
    expect(quietCalls(w.calls)).toEqual([]);
  });
});
