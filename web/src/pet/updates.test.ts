import { describe, expect, it, vi } from "vitest";
import { siteUrl, STRINGS } from "../shared/strings";
import { fakeWorld, settle, type FakeWorld } from "./fake-pet";
import { CHECK_HOLD_BACK_MS, PetUpdates, type UpdateRecord, type UpdaterShell } from "./updates";

interface FakeUpdater extends UpdaterShell {
  calls: string[];
  /** What the next check answers: a record, none, or a failure text. */
  offer: UpdateRecord | null | { fail: string };
  install: "ok" | { fail: string };
}

function setup(options: { replaceable?: boolean } = {}): { world: FakeWorld; updates: PetUpdates; shell: FakeUpdater } {
  const world = fakeWorld();
  const shell: FakeUpdater = {
    calls: [],
    offer: null,
    install: "ok",
    check: async () => {
      shell.calls.push("check");
      const offer = shell.offer;
      if (offer && "fail" in offer) throw offer.fail;
      return offer;
    },
    downloadAndInstall: async () => {
      shell.calls.push("download_and_install");
      if (shell.install !== "ok") throw shell.install.fail;
    },
    restart: async () => void shell.calls.push("restart"),
    openUrl: async (url) => void shell.calls.push("open " + url),
  };
  world.pet.host = { ...world.pet.host, appReplaceable: async () => options.replaceable ?? true };
  const updates = new PetUpdates(world.pet, shell);
  world.pet.updates = updates;
  return { world, updates, shell };
}

function sentStates(world: FakeWorld): unknown[] {
  return world.emitted.filter((e) => e.label === "settings" && e.event === "update-state").map((e) => e.payload);
}

const HOUR = 3_600_000;

describe("checkUpdate", () => {
  it.each([
    { known: null, offer: { version: "0.9.0" }, status: "available", next: "0.9.0", stamped: true },
    { known: null, offer: null, status: "latest", next: null, stamped: true },
    { known: { version: "0.9.0" }, offer: null, status: "latest", next: null, stamped: true },
    { known: { version: "0.9.0" }, offer: { fail: "the update manifest is not JSON" }, status: "available", next: "0.9.0", stamped: false },
    { known: null, offer: { fail: "HTTP 404" }, status: "failed-check", next: null, stamped: false },
  ] as const)("known $known, check answers $offer: $status", async ({ known, offer, status, next, stamped }) => {
    const { world, updates, shell } = setup();
    updates.knownUpdate = known;
    shell.offer = offer;
    await updates.checkUpdate("settings");
    expect(sentStates(world)).toEqual([{ status: "checking", next: known?.version ?? null }, { status, next }]);
    expect(updates.state()).toEqual({ status, next });
    expect(world.pet.prefs.values.lastUpdateCheck).toBe(stamped ? world.time.wall.getTime() : 0);
  });

  it("rebuilds the menu only when the known version changes", async () => {
    const { world, updates, shell } = setup();
    const tray = vi.spyOn(world.pet.tray, "update");
    const built = vi.spyOn(world.pet.tray, "buildMenu");
    shell.offer = { version: "0.9.0" };
    await updates.checkUpdate("settings");
    expect(built.mock.calls.at(-1)?.[0].update).toBe(true);
    await updates.checkUpdate("settings");
    expect(tray).toHaveBeenCalledTimes(1);
    shell.offer = null;
    await updates.checkUpdate("settings");
    expect(tray).toHaveBeenCalledTimes(2);
    expect(built.mock.calls.at(-1)?.[0].update).toBe(false);
  });

  it("holds an automatic check back 59 minutes after a successful one, not a settings check", async () => {
    const { world, updates, shell } = setup();
    const now = world.time.wall.getTime();
    world.pet.prefs.set("lastUpdateCheck", now - CHECK_HOLD_BACK_MS + 1);
    await updates.checkUpdate("auto");
    expect(shell.calls).toEqual([]);
    expect(updates.status).toBe("idle");
    await updates.checkUpdate("settings");
    expect(shell.calls).toEqual(["check"]);

    world.pet.prefs.set("lastUpdateCheck", now - CHECK_HOLD_BACK_MS);
    await updates.checkUpdate("auto");
    expect(shell.calls).toEqual(["check", "check"]);

    // A failed check leaves the stamp, so the next automatic check is not held back by it.
    world.pet.prefs.set("lastUpdateCheck", 0);
    shell.offer = { fail: "timed out" };
    await updates.checkUpdate("auto");
    await updates.checkUpdate("auto");
    expect(shell.calls).toHaveLength(4);
  });

  it("does nothing while a check or a download runs, or outside the shell", async () => {
    const { updates, shell } = setup();
    for (const status of ["checking", "downloading"] as const) {
      updates.status = status;
      await updates.checkUpdate("settings");
    }
    expect(shell.calls).toEqual([]);

    const outside = fakeWorld({ inShell: false });
    const quiet = new PetUpdates(outside.pet, shell);
    await quiet.checkUpdate("settings");
    expect(shell.calls).toEqual([]);
    expect(outside.emitted).toEqual([]);
  });
});

describe("announceUpdate", () => {
  it("announces what an automatic check finds once a day per version", async () => {
    const { world, updates, shell } = setup();
    shell.offer = { version: "0.9.0" };
    await updates.checkUpdate("auto");
    expect(world.pet.engine.bubble()).toEqual({ text: STRINGS.updateFound, caption: "v0.9.0" });

    // Dismissed by the user: it was read.
    world.pet.engine.dismissMessage();
    world.runLater(1000);
    expect(world.pet.prefs.values.shown["update-0.9.0"]).toBeDefined();
    world.time.wall = new Date(world.time.wall.getTime() + HOUR);
    await updates.checkUpdate("auto");
    expect(world.pet.engine.bubble()).toBeNull();

    world.time.wall = new Date(world.time.wall.getTime() + 24 * HOUR);
    await updates.checkUpdate("auto");
    expect(world.pet.engine.bubble()?.caption).toBe("v0.9.0");
  });

  it("says nothing for a settings check or while another bubble shows", async () => {
    const { world, updates, shell } = setup();
    shell.offer = { version: "0.9.0" };
    await updates.checkUpdate("settings");
    expect(world.pet.engine.bubble()).toBeNull();

    world.pet.engine.say("busy", 10);
    world.pet.prefs.set("lastUpdateCheck", 0);
    await updates.checkUpdate("auto");
    expect(world.pet.engine.bubble()?.text).toBe("busy");
    expect(world.pet.prefs.values.shown["update-0.9.0"]).toBeUndefined();
  });

  it("counts an offer once it stood its full time, not one another bubble replaced", async () => {
    const { world, updates, shell } = setup();
    const e = world.pet.engine;
    shell.offer = { version: "0.9.0" };
    await updates.checkUpdate("auto");
    e.celebrate("All done");
    world.runLater(1000);
    expect(world.pet.prefs.values.shown["update-0.9.0"]).toBeUndefined();

    // The next hourly check offers it again, and this time it runs out on screen.
    e.dismissMessage();
    world.pet.prefs.set("lastUpdateCheck", 0);
    await updates.checkUpdate("auto");
    expect(e.bubble()?.text).toBe(STRINGS.updateFound);
    for (let s = 0; s < 29; s++) {
      for (let i = 0; i < 4; i++) e.tick(0.25);
      world.runLater(1000);
    }
    expect(e.bubble()?.text).toBe(STRINGS.updateFound);
    expect(world.pet.prefs.values.shown["update-0.9.0"]).toBeUndefined();
    for (let i = 0; i < 8; i++) e.tick(0.25);
    world.runLater(1000);
    expect(e.bubble()).toBeNull();
    expect(world.pet.prefs.values.shown["update-0.9.0"]).toBeDefined();
  });

  it("held for the first start's welcome, offers once the welcome's bubble has gone", async () => {
    const { world, updates, shell } = setup();
    const e = world.pet.engine;
    updates.holdOffer(13_500);
    shell.offer = { version: "0.9.0" };
    await updates.checkUpdate("auto");
    expect(e.bubble()).toBeNull();
    e.say("welcome", 7);
    world.runLater(13_500);
    expect(e.bubble()?.text).toBe("welcome");
    world.runLater(1000);
    expect(e.bubble()?.text).toBe("welcome");
    for (let i = 0; i < 30; i++) e.tick(0.25);
    world.runLater(1000);
    expect(e.bubble()).toEqual({ text: STRINGS.updateFound, caption: "v0.9.0" });
  });

  it("installs when its bubble is clicked", async () => {
    const { world, updates, shell } = setup();
    shell.offer = { version: "0.9.0" };
    await updates.checkUpdate("auto");
    world.pet.engine.dismissMessage()?.();
    await settle();
    expect(shell.calls).toEqual(["check", "download_and_install", "restart"]);
  });
});

describe("installUpdate", () => {
  it("does nothing without a known update", async () => {
    const { world, updates, shell } = setup();
    await updates.installUpdate();
    expect(shell.calls).toEqual([]);
    expect(sentStates(world)).toEqual([]);
  });

  it("downloads, installs and restarts", async () => {
    const { world, updates, shell } = setup();
    updates.knownUpdate = { version: "0.9.0" };
    const run = updates.installUpdate();
    // A second install while the first runs starts nothing.
    await updates.installUpdate();
    await run;
    expect(shell.calls).toEqual(["download_and_install", "restart"]);
    expect(sentStates(world)).toEqual([{ status: "downloading", next: "0.9.0" }]);
    expect(world.pet.engine.bubble()?.text).toBe(STRINGS.updateRestart);
  });

  it("keeps the failure's text and the known update when the install fails", async () => {
    const { world, updates, shell } = setup();
    updates.knownUpdate = { version: "0.9.0" };
    shell.install = { fail: "the update's signature does not match" };
    await updates.installUpdate();
    expect(updates.state()).toEqual({ status: "failed-install", next: "0.9.0" });
    expect(updates.errorText).toBe("the update's signature does not match");
    expect(world.pet.engine.bubble()?.text).toBe(STRINGS.updateFailed);
    world.pet.engine.dismissMessage()?.();
    expect(shell.calls).toEqual(["download_and_install", "open " + siteUrl("/tovri")]);

    // Try again: the known update is still there.
    shell.install = "ok";
    await updates.installUpdate();
    expect(shell.calls.slice(-2)).toEqual(["download_and_install", "restart"]);
  });

  it("sends the user to the download page when the installation cannot replace itself", async () => {
    const { world, updates, shell } = setup({ replaceable: false });
    updates.knownUpdate = { version: "0.9.0" };
    await updates.installUpdate();
    expect(updates.status).toBe("needs-download");
    expect(shell.calls).toEqual(["open " + siteUrl("/tovri")]);
    expect(world.pet.engine.bubble()?.text).toBe(STRINGS.updateByHand);
  });
});
