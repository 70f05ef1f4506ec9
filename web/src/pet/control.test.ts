import { afterEach, describe, expect, it, vi } from "vitest";
import { currentColors, PALETTE } from "../core/palette";
import { currentLanguage, setLanguage } from "../shared/strings";
import { menuActions, menuState, onReopen, setPref } from "./control";
import { dump, onDebug, parsePrefValue, recordHistory } from "./debug";
import { onAction, onPlayHello, onSetPref, onSettingsHello } from "./events";
import { fakeWorld, settle } from "./fake-pet";
import { computeSize, moveTo, setPeeking } from "./window";

afterEach(() => {
  vi.restoreAllMocks();
  setLanguage("ko");
});

async function placed() {
  const w = fakeWorld();
  computeSize(w.pet);
  await moveTo(w.pet, { x: 540, y: 425 });
  w.calls.length = 0;
  return w;
}

describe("setPref", () => {
  it("size 4 resizes and sends prefs to settings, then play", async () => {
    const w = await placed();
    setPref(w.pet, "size", 4);
    await settle();
    expect(w.calls).toContain('set_size {"w":280,"h":228}');
    expect(w.emitted.map((e) => [e.label, e.event, (e.payload as { size: number }).size])).toEqual([
      ["settings", "prefs", 4],
      ["play", "prefs", 4],
    ]);
  });

  it("a key of no preference is stored and carried, nothing else", async () => {
    const w = await placed();
    setPref(w.pet, "madeUp", 7);
    await settle();
    expect(w.calls).toEqual([]);
    expect((w.emitted[0].payload as Record<string, unknown>).madeUp).toBe(7);
  });

  it("hidden off during a full-screen peek keeps peeking and rebuilds the tray", async () => {
    const w = await placed();
    const update = vi.spyOn(w.pet.tray, "update");
    w.pet.w.fullscreenPeek = true;
    await setPeeking(w.pet, true);
    setPref(w.pet, "hidden", false);
    await settle();
    expect(w.pet.w.peeking).toBe(true);
    expect(update).toHaveBeenCalledTimes(1);
    setPref(w.pet, "hidden", true);
    expect(menuState(w.pet).hidden).toBe(true);
  });

  it.each([
    [false, false],
    [true, true],
  ])("peekInFullscreen off during a full-screen peek, hidden %s: still peeking %s", async (hidden, peeks) => {
    const w = await placed();
    w.pet.prefs.set("hidden", hidden);
    w.pet.w.fullscreenPeek = true;
    await setPeeking(w.pet, true);
    setPref(w.pet, "peekInFullscreen", false);
    await settle();
    expect(w.pet.w.fullscreenPeek).toBe(false);
    expect(w.pet.w.peeking).toBe(peeks);
  });

  it("perch off returns to the stored position, or stays without one", async () => {
    const w = await placed();
    const reset = vi.spyOn(w.pet.movement, "resetPerch");
    setPref(w.pet, "perch", false);
    await settle();
    expect(w.pet.w.winPos).toEqual({ x: 540, y: 425 });
    w.pet.prefs.set("position", { x: 1, y: 2 });
    setPref(w.pet, "perch", false);
    await settle();
    expect(w.pet.w.winPos).toEqual({ x: 1, y: 2 });
    expect(reset).toHaveBeenCalledTimes(2);
  });

  it("typing off stops the feed; on starts it", async () => {
    const w = await placed();
    setPref(w.pet, "typing", false);
    setPref(w.pet, "typing", true);
    await settle();
    expect(w.calls.filter((c) => /keys|key_/.test(c))).toEqual(["stop_keys", "key_permission", "start_keys"]);
  });

  it("language, colour and shape take effect", () => {
    const w = fakeWorld();
    setPref(w.pet, "language", "en");
    expect(currentLanguage).toBe("en");
    setPref(w.pet, "color", "pink");
    expect(currentColors.body).not.toEqual(PALETTE.body);
    setPref(w.pet, "color", "mint");
    setPref(w.pet, "shape", "cat");
    expect(w.pet.engine.shape).toBe("cat");
    expect(w.pet.engine.morphFrom).toBe("tovri");
  });

  it("a failing side effect leaves the value stored and prefs sent", async () => {
    const w = await placed();
    w.pet.win.setSize = () => Promise.reject(new Error("no"));
    setPref(w.pet, "size", 2);
    await settle();
    expect(w.pet.prefs.values.size).toBe(2);
    expect(w.emitted).toHaveLength(2);
  });
});

describe("menu and reopen", () => {
  it("menu actions set preferences and call the host", async () => {
    const w = fakeWorld();
    const a = menuActions(w.pet);
    a.shape("dog");
    a.toggleHidden();
    a.play("dice");
    a.settings();
    a.quit();
    await settle();
    expect(w.pet.prefs.values.shape).toBe("dog");
    expect(w.pet.prefs.values.hidden).toBe(true);
    expect(w.calls.filter((c) => /open|quit/.test(c))).toEqual(['open_play "dice"', "open_settings", "quit"]);
    expect(menuState(w.pet)).toEqual({ shape: "dog", hidden: true, timerRunning: false, update: false, play: false });
  });

  it("quit stores the counts since the last save before the host ends the program", async () => {
    const w = fakeWorld();
    w.pet.stats.countStat("keys", 7);
    const order: string[] = [];
    const set = w.pet.prefs.set.bind(w.pet.prefs);
    w.pet.prefs.set = (key: string, value: unknown) => {
      order.push(key);
      set(key, value);
    };
    w.pet.host.quit = async () => void order.push("quit");
    menuActions(w.pet).quit();
    await settle();
    expect(order).toEqual(["stats", "quit"]);
    expect(w.pet.prefs.values.stats.today.keys).toBe(7);
  });

  it("reopen with hidden on brings the pet up and says Here I am for 3 s", async () => {
    setLanguage("en");
    const w = await placed();
    w.pet.prefs.set("hidden", true);
    await setPeeking(w.pet, true);
    onReopen(w.pet);
    await settle();
    expect(w.pet.w.peeking).toBe(false);
    expect(w.pet.engine.message).toMatchObject({ text: "Here I am", until: 3 });
  });
});

describe("inter-window events", () => {
  it("settings-hello answers prefs, shortcuts-ok, update-state; play-hello only prefs to play", async () => {
    const w = fakeWorld();
    onSettingsHello(w.pet);
    onPlayHello(w.pet);
    await settle();
    expect(w.emitted.map((e) => `${e.label} ${e.event}`)).toEqual([
      "settings prefs",
      "play prefs",
      "settings shortcuts-ok",
      "settings update-state",
    ]);
  });

  it("set-pref runs setPref; say with an empty text only redraws; reset-position goes home", async () => {
    const w = await placed();
    onSetPref(w.pet, { key: "sound", value: false });
    expect(w.pet.prefs.values.sound).toBe(false);
    await onAction(w.pet, { type: "say", text: "" });
    expect(w.pet.engine.message).toBeNull();
    await onAction(w.pet, { type: "say", text: "linked" });
    expect(w.pet.engine.message?.text).toBe("linked");
    w.pet.prefs.set("hidden", true);
    await moveTo(w.pet, { x: 3, y: 4 });
    await onAction(w.pet, { type: "reset-position" });
    expect(w.pet.prefs.values.hidden).toBe(false);
    expect(w.pet.prefs.values.position).toEqual({ x: 540, y: 425 });
    expect(w.pet.engine.action?.kind).toBe("drop");
  });
});

describe("debug aid", () => {
  it.each([
    ["wander=true", { key: "wander", value: true }],
    ["language=en", { key: "language", value: "en" }],
    ["sound=false", { key: "sound", value: false }],
    ["weatherCity=a=b", { key: "weatherCity", value: "a" }],
    ["nokey", null],
    ["=x", null],
  ])("pref %s", (text, parsed) => {
    expect(parsePrefValue(text)).toEqual(parsed);
  });

  it("acts only while the host says debugging is on", async () => {
    const w = fakeWorld();
    w.answers.debug = false;
    await onDebug(w.pet, { debug: "pref", value: "wander=true" });
    expect(w.pet.prefs.values.wander).toBe(false);
    w.answers.debug = true;
    await onDebug(w.pet, { debug: "pref", value: "wander=true" });
    await onDebug(w.pet, { debug: "size", value: "big" });
    await onDebug(w.pet, { debug: "open-play", value: null });
    expect(w.pet.prefs.values.wander).toBe(true);
    expect(w.pet.prefs.values.size).toBe(3);
    expect(w.calls).toContain('open_play "ladder"');
  });

  it("the dump writes pet.png, then state.json with its keys in order", async () => {
    const w = fakeWorld();
    let state = "";
    w.pet.host.debugWrite = async (name, data) => {
      w.calls.push(`debug_write ${name} ${name === "pet.png" ? data : ""}`);
      if (name === "state.json") state = data;
    };
    w.pet.engine.say("hi", 5);
    await dump(w.pet);
    expect(w.calls.filter((c) => c.startsWith("debug_write"))).toEqual(["debug_write pet.png dump:144x176", "debug_write state.json "]);
    const parsed = JSON.parse(state);
    expect(Object.keys(parsed)).toEqual([
      "win", "passThrough", "cursor", "cursorAt", "peeking", "petting", "action", "rest", "keyPermission", "waitingForKeys", "shortcutsOk",
      "wander", "perch", "updateError", "bubble", "said", "acted", "working", "effect", "bubbleBox", "workArea", "shape", "stats",
      "prefs",
    ]);
    expect(Object.keys(parsed.win)).toEqual(["winPos", "fixed", "sink", "winW", "winH", "unit", "winScale", "primaryScale", "cursorScale"]);
    expect(parsed.bubble).toEqual({ text: "hi" });
    expect(state).toContain('\n  "win": {');
  });

  it("say shows a text of the current table by its key; the dump has its box on the screen", async () => {
    const w = fakeWorld();
    let state = "";
    w.pet.host.debugWrite = async (name, data) => {
      if (name === "state.json") state = data;
    };
    await moveTo(w.pet, { x: 400, y: 300 });
    await onDebug(w.pet, { debug: "say", value: "no.such.key" });
    await onDebug(w.pet, { debug: "say", value: "aiError" });
    expect(w.pet.engine.bubble()).toBeNull();
    setLanguage("en");
    await onDebug(w.pet, { debug: "say", value: "aiError.tooLong" });
    setLanguage("ko");
    await settle();
    await dump(w.pet);
    const parsed = JSON.parse(state);
    expect(parsed.bubble).toEqual({ text: "The answer got too long and stopped" });
    // The fake's 100 × 30 bubble, centred in the 300 px window, ends above the head.
    expect(parsed.bubbleBox).toEqual({ x: 500, y: 300 + w.bubble.top, w: 100, h: 30, tip: 550 });
    expect(parsed.workArea).toEqual({ x: 0, y: 0, w: 800, h: 600 });
  });

  it("the dump lists what was said while debugging, however briefly shown, the newest 32", async () => {
    const w = fakeWorld();
    let state = "";
    w.pet.host.debugWrite = async (name, data) => {
      if (name === "state.json") state = data;
    };
    w.pet.engine.say("before");
    await recordHistory(w.pet);
    w.pet.engine.workStarted("codex:1");
    w.pet.engine.say("short", 0.1, { caption: "Claude" });
    for (let i = 0; i < 40; i++) w.pet.engine.say(`n${i}`, 5, { caption: i % 2 ? "Codex" : undefined });
    await dump(w.pet);
    const parsed = JSON.parse(state);
    const kept = parsed.said as { n: number; ms: number; text: string; caption?: string }[];
    expect(kept.map((b) => b.text)).toHaveLength(32);
    expect(kept[0]).toEqual({ n: 10, at: expect.any(Number), ms: expect.any(Number), text: "n8" });
    expect(kept.at(-1)).toMatchObject({ n: 41, text: "n39", caption: "Codex" });
    expect(parsed.working).toEqual(["codex:1"]);
    // The actions started, however short: a jump and the landing after a drop.
    w.pet.engine.start("jump");
    w.pet.engine.start("land");
    await dump(w.pet);
    expect(JSON.parse(state).acted).toEqual([
      { n: 1, kind: "jump", ms: expect.any(Number) },
      { n: 2, kind: "land", ms: expect.any(Number) },
    ]);

    const quiet = fakeWorld();
    quiet.answers.debug = false;
    await recordHistory(quiet.pet);
    quiet.pet.engine.say("unrecorded");
    expect(quiet.pet.engine.onSay).toBeNull();
    expect(quiet.pet.engine.onAction).toBeNull();
  });

  it("no state.json when pet.png could not be written", async () => {
    const w = fakeWorld();
    const names: string[] = [];
    w.pet.host.debugWrite = async (name) => {
      names.push(name);
      throw new Error("disk");
    };
    await expect(dump(w.pet)).rejects.toThrow("disk");
    expect(names).toEqual(["pet.png"]);
  });
});

describe("dump picture", () => {
  it("is the frame three times over at (0, 44) on #8c9499", async () => {
    const { dumpPicture } = await import("./debug");
    const { Bitmap } = await import("../core/bitmap");
    const frame = new Bitmap(48, 44);
    frame.set(0, 0, [255, 0, 0, 255]);
    const p = dumpPicture(frame);
    expect([p.width, p.height]).toEqual([144, 176]);
    const px = (x: number, y: number) => Array.from(p.data.subarray((y * 144 + x) * 4, (y * 144 + x) * 4 + 4));
    expect(px(0, 0)).toEqual([0x8c, 0x94, 0x99, 255]);
    expect(px(2, 46)).toEqual([255, 0, 0, 255]);
    expect(px(3, 44)).toEqual([0x8c, 0x94, 0x99, 255]);
  });
});
