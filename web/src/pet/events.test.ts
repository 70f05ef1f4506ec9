import { describe, expect, it, vi } from "vitest";
import { listenAll } from "./events";
import { fakeWorld, settle } from "./fake-pet";

describe("window moves", () => {
  it("are listened to from the page's load on and refresh the position, except during a press", async () => {
    const world = fakeWorld();
    const { pet } = world;
    listenAll(pet);
    expect(world.calls).toContain("on_moved");
    world.windowAt = { x: 300, y: 250 };
    world.moved?.();
    await settle();
    expect(pet.w.winPos).toEqual({ x: 300, y: 250 });

    pet.input.dragStart = { sx: 0, sy: 0, wx: 300, wy: 250, t: 0 };
    world.windowAt = { x: 10, y: 20 };
    world.moved?.();
    await settle();
    expect(pet.w.winPos).toEqual({ x: 300, y: 250 });
  });

  it("at the place the page itself asked for, read nothing back", async () => {
    const world = fakeWorld();
    const { pet } = world;
    listenAll(pet);
    const read = vi.spyOn(pet.win, "position");
    pet.w.winPos = { x: 120, y: 90 };
    await pet.win.setPosition(120, 90);
    world.moved?.();
    await settle();
    expect(read).not.toHaveBeenCalled();
    // The window manager put it elsewhere.
    world.windowAt = { x: 130, y: 90 };
    world.moved?.();
    await settle();
    expect(read).toHaveBeenCalled();
    expect(pet.w.winPos).toEqual({ x: 130, y: 90 });
  });
});
