import { afterEach, describe, expect, it, vi } from "vitest";
import type { TovriPageBridge } from "./host";

type PrefsModule = typeof import("./prefs");

// Whether the page runs in the shell is settled when the bridge module loads, so each case loads
// fresh modules under its own globals.
async function loadPrefs(globals: { window?: object; localStorage?: object }): Promise<PrefsModule> {
  vi.resetModules();
  for (const [name, value] of Object.entries(globals)) vi.stubGlobal(name, value);
  return import("./prefs");
}

const TABLE_ORDER = [
  "shape", "language", "color", "size", "sound", "breakReminder", "greetings", "weatherCity", "typing",
  "shortcuts", "wander", "play", "perch", "peekInFullscreen", "hidden", "welcomed", "position",
  "lastUpdateCheck", "shown", "stats",
];

const FIRST_START = {
  shape: "tovri",
  language: "auto",
  color: "mint",
  size: 3,
  sound: true,
  breakReminder: true,
  greetings: true,
  weatherCity: null,
  typing: true,
  shortcuts: true,
  wander: false,
  play: false,
  perch: false,
  peekInFullscreen: true,
  hidden: false,
  welcomed: false,
  position: null,
  lastUpdateCheck: 0,
  shown: {},
  stats: {
    day: "",
    today: { keys: 0, activeSeconds: 0, presentSeconds: 0, aiDone: 0 },
    hours: Array(24).fill(0),
    days: {},
  },
};

function fakeLocalStorage(initial: Record<string, string> = {}) {
  const items = new Map(Object.entries(initial));
  return {
    items,
    getItem: vi.fn((key: string) => items.get(key) ?? null),
    setItem: vi.fn((key: string, value: string) => void items.set(key, value)),
  };
}

/** A page bridge with one settings store file; records every store command. */
function fakeStoreShell(file: Record<string, unknown> = {}, fail: { load?: string; get?: string; set?: string } = {}) {
  const entries = new Map(Object.entries(file));
  const calls: Array<{ cmd: string; args: Record<string, unknown> }> = [];
  let inFlight = 0;
  let overlapped = false;
  const bridge: TovriPageBridge = {
    label: "pet",
    notify: () => {},
    async invoke(cmd, args = {}) {
      calls.push({ cmd, args });
      inFlight++;
      if (inFlight > 1) overlapped = true;
      await Promise.resolve();
      inFlight--;
      switch (cmd) {
        case "plugin:store|load":
          if (fail.load) throw fail.load;
          return 11;
        case "plugin:store|get": {
          if (fail.get && args.key === fail.get) throw "read failed";
          const key = String(args.key);
          return { exists: entries.has(key), value: entries.has(key) ? entries.get(key) : null };
        }
        case "plugin:store|set":
          if (fail.set) throw fail.set;
          entries.set(String(args.key), args.value);
          return null;
      }
      throw `unexpected ${cmd}`;
    },
    listen: async () => 1,
    unlisten: async () => {},
  };
  return { bridge, entries, calls, overlapped: () => overlapped };
}

afterEach(() => {
  vi.unstubAllGlobals();
});

describe("PREF_DEFAULTS", () => {
  it("lists the keys in reading order with the first-start values, and cannot be changed through a copy", async () => {
    const { PREF_DEFAULTS, Prefs } = await loadPrefs({});
    expect(Object.keys(PREF_DEFAULTS)).toEqual(TABLE_ORDER);
    expect(PREF_DEFAULTS).toEqual(FIRST_START);

    const prefs = new Prefs();
    expect(prefs.values).toEqual(FIRST_START);
    expect(prefs.store).toBeNull();
    prefs.values.stats.today.keys = 9;
    prefs.values.shown["greet-morning"] = "2026-03-07";
    expect(PREF_DEFAULTS).toEqual(FIRST_START);
  });
});

describe("outside the shell (local storage)", () => {
  it.each<[string, string | undefined, Record<string, unknown>]>([
    ["nothing stored gives the defaults", undefined, {}],
    ["an empty object gives the defaults", "{}", {}],
    ["a size of 5 becomes 3", '{"size":5}', { size: 3 }],
    ["a size of 1 becomes 3", '{"size":1}', { size: 3 }],
    ["a size given as text becomes 3", '{"size":"3"}', { size: 3 }],
    ["a size of 2.5 becomes 3", '{"size":2.5}', { size: 3 }],
    ["a size of 2 stays", '{"size":2}', { size: 2 }],
    ["a size of 4 stays", '{"size":4}', { size: 4 }],
    ["null city and position give null", '{"weatherCity":null,"position":null}', {}],
    ["a position is used unchanged", '{"position":{"x":120,"y":40}}', { position: { x: 120, y: 40 } }],
    ["values of another type pass as stored", '{"sound":"yes","shape":"gone"}', { sound: "yes", shape: "gone" }],
    ["an unknown key appears", '{"zoom":2}', { zoom: 2 }],
    ["text that is not JSON keeps the defaults", "{size:4", {}],
    ["JSON that is not an object keeps the defaults", "[4,3]", {}],
    ["JSON null keeps the defaults", "null", {}],
  ])("%s", async (_name, text, changes) => {
    const storage = fakeLocalStorage(text === undefined ? {} : { "tovri-prefs": text });
    const { Prefs } = await loadPrefs({ window: {}, localStorage: storage });
    const prefs = new Prefs();
    await prefs.load();
    expect(prefs.values).toEqual({ ...FIRST_START, ...changes });
    expect(prefs.store).toBeNull();
  });

  it("keeps the defaults when local storage refuses to be read, or is missing", async () => {
    const storage = fakeLocalStorage();
    storage.getItem.mockImplementation(() => {
      throw new Error("SecurityError");
    });
    let prefs = new (await loadPrefs({ window: {}, localStorage: storage })).Prefs();
    await prefs.load();
    expect(prefs.values).toEqual(FIRST_START);

    prefs = new (await loadPrefs({ window: {} })).Prefs();
    await prefs.load();
    expect(() => prefs.set("sound", false)).not.toThrow();
    expect(prefs.values.sound).toBe(false);
  });

  it("a stored __proto__ member becomes a plain key, not the record's prototype", async () => {
    const storage = fakeLocalStorage({ "tovri-prefs": '{"__proto__":{"sound":false}}' });
    const { Prefs } = await loadPrefs({ window: {}, localStorage: storage });
    const prefs = new Prefs();
    await prefs.load();
    expect(Object.getPrototypeOf(prefs.values)).toBe(Object.prototype);
    expect(Object.keys(prefs.values)).toContain("__proto__");
    expect(prefs.values.sound).toBe(true);
  });

  it("set writes the whole record under tovri-prefs, over text that was not JSON", async () => {
    const storage = fakeLocalStorage({ "tovri-prefs": "not json" });
    const { Prefs } = await loadPrefs({ window: {}, localStorage: storage });
    const prefs = new Prefs();
    await prefs.load();
    prefs.set("color", "peach");
    prefs.set("extra", 1);
    expect(JSON.parse(storage.items.get("tovri-prefs")!)).toEqual({ ...FIRST_START, color: "peach", extra: 1 });

    // and a fresh page reads back what was written, unknown keys included
    const again = new Prefs();
    await again.load();
    expect(again.values).toEqual({ ...FIRST_START, color: "peach", extra: 1 });
  });

  it("set keeps the new value in memory when local storage cannot be written", async () => {
    const storage = fakeLocalStorage();
    storage.setItem.mockImplementation(() => {
      throw new Error("QuotaExceededError");
    });
    const { Prefs } = await loadPrefs({ window: {}, localStorage: storage });
    const prefs = new Prefs();
    await prefs.load();
    expect(() => prefs.set("wander", true)).not.toThrow();
    expect(prefs.values.wander).toBe(true);
  });

  it("set of shown and stats holds the given records themselves", async () => {
    const { Prefs } = await loadPrefs({ window: {}, localStorage: fakeLocalStorage() });
    const prefs = new Prefs();
    await prefs.load();
    const shown = { "greet-morning": "2026-03-07" };
    const stats = { ...FIRST_START.stats, day: "2026-03-07" };
    prefs.set("shown", shown);
    prefs.set("stats", stats);
    expect(prefs.values.shown).toBe(shown);
    expect(prefs.values.stats).toBe(stats);
  });
});

describe("inside the shell (settings store)", () => {
  async function loadedFrom(file: Record<string, unknown>) {
    const shell = fakeStoreShell(file);
    const { Prefs } = await loadPrefs({ window: { __TOVRI__: shell.bridge }, localStorage: fakeLocalStorage() });
    const prefs = new Prefs();
    await prefs.load();
    return { prefs, shell };
  }

  it("a first start opens prefs.json and asks for every key at once, in table order", async () => {
    const { prefs, shell } = await loadedFrom({});
    expect(prefs.values).toEqual(FIRST_START);
    expect(shell.calls[0]).toEqual({ cmd: "plugin:store|load", args: { path: "prefs.json" } });
    expect(shell.calls.slice(1)).toEqual(TABLE_ORDER.map((key) => ({ cmd: "plugin:store|get", args: { rid: 11, key } })));
    // Not one round trip after another: the start waits on them.
    expect(shell.overlapped()).toBe(true);
  });

  it.each<[string, Record<string, unknown>, Record<string, unknown>]>([
    ["a size of 5 becomes 3", { size: 5 }, { size: 3 }],
    ["a size of 1 becomes 3", { size: 1 }, { size: 3 }],
    ["a size given as text becomes 3", { size: "3" }, { size: 3 }],
    ["a size of 2 stays", { size: 2 }, { size: 2 }],
    ["stored nulls give the defaults", { weatherCity: null, position: null, shape: null }, {}],
    ["a city and a position are used unchanged", { weatherCity: "busan", position: { x: 120, y: 40 } }, { weatherCity: "busan", position: { x: 120, y: 40 } }],
    ["values of another type pass as stored", { sound: 0, stats: { keys: 5, workSeconds: 60 } }, { sound: 0, stats: { keys: 5, workSeconds: 60 } }],
    ["an unknown key is not read", { zoom: 2, language: "en" }, { language: "en" }],
  ])("%s", async (_name, file, changes) => {
    const { prefs, shell } = await loadedFrom(file);
    expect(prefs.values).toEqual({ ...FIRST_START, ...changes });
    expect(shell.calls.some((c) => c.args.key === "zoom")).toBe(false);
  });

  it("set hands the value to the store without touching local storage", async () => {
    const shell = fakeStoreShell();
    const storage = fakeLocalStorage();
    const { Prefs } = await loadPrefs({ window: { __TOVRI__: shell.bridge }, localStorage: storage });
    const prefs = new Prefs();
    await prefs.load();
    const position = { x: 120, y: 40 };
    prefs.set("position", position);
    prefs.set("custom", "kept");
    expect(prefs.values.position).toBe(position);
    await vi.waitFor(() => expect(shell.entries.get("custom")).toBe("kept"));
    expect(shell.entries.get("position")).toEqual(position);
    expect(shell.calls.filter((c) => c.cmd === "plugin:store|set").map((c) => c.args)).toEqual([
      { rid: 11, key: "position", value: position },
      { rid: 11, key: "custom", value: "kept" },
    ]);
    expect(storage.setItem).not.toHaveBeenCalled();
  });

  it("a failed store write is not reported and the value stays changed", async () => {
    const shell = fakeStoreShell({}, { set: "disk full" });
    const { Prefs } = await loadPrefs({ window: { __TOVRI__: shell.bridge } });
    const prefs = new Prefs();
    await prefs.load();
    const unhandled = vi.fn();
    process.on("unhandledRejection", unhandled);
    try {
      prefs.set("hidden", true);
      await vi.waitFor(() => expect(shell.calls.some((c) => c.cmd === "plugin:store|set")).toBe(true));
      await new Promise((resolve) => setTimeout(resolve, 10));
    } finally {
      process.off("unhandledRejection", unhandled);
    }
    expect(unhandled).not.toHaveBeenCalled();
    expect(prefs.values.hidden).toBe(true);
  });

  it("load rejects when the store cannot be opened or a key cannot be read", async () => {
    for (const fail of [{ load: "no data folder" }, { get: "color" }]) {
      const shell = fakeStoreShell({}, fail);
      const { Prefs } = await loadPrefs({ window: { __TOVRI__: shell.bridge } });
      await expect(new Prefs().load()).rejects.toBe(fail.load ?? "read failed");
    }
  });

  it("after a rejected load the values read so far stand in shape, and set never turns to local storage", async () => {
    for (const fail of [{ load: "Is a directory (os error 21)" }, { get: "sound" }]) {
      const shell = fakeStoreShell({ language: "en", size: 9 }, fail);
      const storage = fakeLocalStorage();
      const { Prefs } = await loadPrefs({ window: { __TOVRI__: shell.bridge }, localStorage: storage });
      const prefs = new Prefs();
      await prefs.load().catch(() => {});
      expect(prefs.values).toEqual({ ...FIRST_START, language: fail.load ? "auto" : "en" });
      prefs.set("welcomed", true);
      expect(prefs.values.welcomed).toBe(true);
      expect(storage.setItem).not.toHaveBeenCalled();
    }
  });
});
