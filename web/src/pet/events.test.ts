import { describe, expect, it } from "vitest";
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
});
