import { describe, expect, it } from "vitest";
import { fakeWorld } from "./fake-pet";
import { ensureKeys, onKey, promptKeyPermission } from "./keys";
import { computeSize } from "./window";

function world() {
  const w = fakeWorld();
  computeSize(w.pet);
  return w;
}

describe("keyboard", () => {
  it("a key counts one press and types", () => {
    const w = world();
    onKey(w.pet);
    expect(w.pet.stats.record.today.keys).toBe(1);
    expect(w.pet.engine.typing).toBe(true);
  });

  it.each([
    ["typing off: nothing", { typing: false }, { perm: true, start: true }, true, [], false, 0],
    ["granted and started", {}, { perm: true, start: true }, false, ["key_permission", "start_keys"], false, 0],
    ["granted, not started", {}, { perm: true, start: false }, false, ["key_permission", "start_keys"], true, 0],
    ["no permission, not asking", {}, { perm: false, start: false }, false, ["key_permission"], false, 0],
    ["no permission, asking", {}, { perm: false, start: false }, true, ["key_permission", "request_key_permission"], true, 1],
  ])("ensureKeys: %s", async (_name, prefs, host, ask, calls, waiting, asked) => {
    const w = world();
    Object.assign(w.pet.prefs.values, prefs);
    w.answers.keyPermission = host.perm;
    w.answers.startKeys = host.start;
    await ensureKeys(w.pet, ask);
    expect(w.calls.filter((c) => /key/.test(c))).toEqual(calls);
    expect(w.pet.input.waitingForKeys).toBe(waiting);
    expect(w.asked).toHaveLength(asked);
  });

  it("the permission prompt shows once a day and never where the permission is granted", async () => {
    const w = world();
    await promptKeyPermission(w.pet);
    expect(w.pet.engine.message).toBeNull();
    w.answers.keyPermission = false;
    await promptKeyPermission(w.pet);
    expect(w.pet.engine.message?.text).toBe("타이핑에 반응하려면 권한이 필요해요");
    expect(w.pet.prefs.values.shown["key-perm"]).toBe("2026-03-07");
    w.pet.engine.message = null;
    await promptKeyPermission(w.pet);
    expect(w.pet.engine.message).toBeNull();
  });
});
