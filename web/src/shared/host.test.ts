import { afterEach, describe, expect, it, vi } from "vitest";
import type { BridgeEvent, Monitor, TovriPageBridge } from "./host";

type Host = typeof import("./host");

// The module settles `inShell` when it loads, so every case loads a fresh copy under its own window.
async function loadHost(win?: object): Promise<Host> {
  vi.resetModules();
  if (win !== undefined) vi.stubGlobal("window", win);
  return import("./host");
}

interface Call {
  cmd: string;
  args: Record<string, unknown> | undefined;
  /** Sent with `notify`: nothing answers it. */
  oneWay?: true;
}

/** A page bridge whose commands answer from `answers` (a value, or a function of the arguments). */
function fakeBridge(answers: Record<string, unknown> = {}) {
  const calls: Call[] = [];
  const listeners = new Map<number, { event: string; handler: (e: BridgeEvent) => void }>();
  const unlistened: Array<[string, number]> = [];
  let nextId = 7;
  const bridge: TovriPageBridge = {
    label: "pet",
    invoke(cmd, args) {
      calls.push({ cmd, args });
      const answer = answers[cmd];
      if (typeof answer === "function") return Promise.resolve().then(() => answer(args));
      return Promise.resolve(answer === undefined ? null : answer);
    },
    notify(cmd, args) {
      calls.push({ cmd, args, oneWay: true });
    },
    async listen(event, handler) {
      const id = nextId++;
      listeners.set(id, { event, handler });
      return id;
    },
    async unlisten(event, id) {
      unlistened.push([event, id]);
    },
  };
  const raise = (event: string, payload: unknown) => {
    for (const [id, l] of listeners) if (l.event === event) l.handler({ event, id, payload });
  };
  return { bridge, calls, listeners, unlistened, raise };
}

function monitor(scaleFactor: number, workArea: Monitor["workArea"], whole = { x: 0, y: 0, width: 3840, height: 2160 }): Monitor {
  return {
    name: "m",
    scaleFactor,
    position: { x: whole.x, y: whole.y },
    size: { width: whole.width, height: whole.height },
    workArea,
  };
}

afterEach(() => {
  vi.unstubAllGlobals();
});

describe("outside the shell", () => {
  it("is not in the shell without a window, nor with a window that has no page bridge", async () => {
    expect((await loadHost()).inShell).toBe(false);
    expect((await loadHost({ devicePixelRatio: 2 })).inShell).toBe(false);
  });

  it("answers every host command with its browser fallback", async () => {
    const open = vi.fn(() => null);
    const { hostCommands: c } = await loadHost({ open });
    const cases: Array<[string, Promise<unknown>, unknown]> = [
      ["name", c.name(), "macos"],
      ["keyPermission", c.keyPermission(), true],
      ["requestKeyPermission", c.requestKeyPermission(), undefined],
      ["startKeys", c.startKeys(), false],
      ["stopKeys", c.stopKeys(), undefined],
      ["idleSeconds", c.idleSeconds(), 0],
      ["cursorQuiet", c.cursorQuiet([1, 2], null), undefined],
      ["fullscreenActive", c.fullscreenActive(), false],
      ["screenOff", c.screenOff(), false],
      ["frontWindows", c.frontWindows(), []],
      [
        "agentsStatus",
        c.agentsStatus(),
        [
          { id: "claude", name: "Claude Code", installed: true, linked: false, file: "~/.claude/settings.json" },
          { id: "codex", name: "Codex", installed: false, linked: false, file: "~/.codex/hooks.json" },
        ],
      ],
      ["agentLink", c.agentLink("claude"), undefined],
      ["agentUnlink", c.agentUnlink("codex"), undefined],
      ["appReplaceable", c.appReplaceable(), true],
      ["quit", c.quit(), undefined],
      ["debugEnabled", c.debugEnabled(), false],
      ["debugWrite", c.debugWrite("dump.json", "e30="), undefined],
    ];
    for (const [entry, result, fallback] of cases) {
      expect(await result, entry).toStrictEqual(fallback);
    }
    expect(Object.keys(c).sort()).toEqual([...cases.map(([e]) => e), "openPlay", "openSettings"].sort());
    expect(open).not.toHaveBeenCalled();
  });

  it("gives each caller its own fallback lists", async () => {
    const { hostCommands: c } = await loadHost({});
    (await c.frontWindows()).push({ x: 1, y: 2, w: 3, h: 4 });
    (await c.agentsStatus())[0].linked = true;
    expect(await c.frontWindows()).toEqual([]);
    expect((await c.agentsStatus())[0].linked).toBe(false);
  });

  it("opens the settings and play pages in the browser, also when the browser refuses", async () => {
    const open = vi.fn((_url: string): unknown => null);
    const { hostCommands: c } = await loadHost({ open });
    await expect(c.openPlay("dice")).resolves.toBeUndefined();
    await expect(c.openSettings()).resolves.toBeUndefined();
    expect(open.mock.calls).toEqual([["play.html?tab=dice"], ["settings.html"]]);

    open.mockImplementation(() => {
      throw new Error("blocked");
    });
    await expect(c.openSettings()).resolves.toBeUndefined();
    await expect(c.openPlay("ladder")).resolves.toBeUndefined();
  });

  it("subscribes to nothing, emits nothing and answers the window with the page's own figures", async () => {
    const { listenPayload, emitToWindow, petWindow: w } = await loadHost({
      devicePixelRatio: 1.25,
      innerWidth: 800,
      innerHeight: 600,
    });
    const handler = vi.fn();
    const unlisten = await listenPayload("agent", handler);
    await expect(unlisten()).resolves.toBeUndefined();
    await expect(emitToWindow("settings", "prefs", { size: 3 })).resolves.toBeUndefined();
    expect(await w.scale()).toBe(1.25);
    expect(await w.primaryScale()).toBe(1.25);
    expect(await w.position()).toEqual({ x: 0, y: 0 });
    expect(await w.workArea()).toEqual({ x: 0, y: 0, w: 800, h: 600 });
    for (const op of [w.setPosition(5, 6), w.setSize(10, 20), w.show(), w.clickThrough(true)]) {
      await expect(op).resolves.toBeUndefined();
    }
    expect(w.onMoved(handler)).toBeUndefined();
    expect(handler).not.toHaveBeenCalled();
  });

  it("has no settings store", async () => {
    const { openSettingsStore } = await loadHost({});
    await expect(openSettingsStore("prefs.json")).rejects.toThrow();
  });
});

describe("inside the shell", () => {
  it("settles inShell once, when the module loads", async () => {
    const win: { __TOVRI__?: TovriPageBridge } = { __TOVRI__: fakeBridge({ platform_name: "linux" }).bridge };
    const host = await loadHost(win);
    delete win.__TOVRI__;
    expect(host.inShell).toBe(true);
    expect(await host.hostCommands.name()).toBe("linux");
  });

  it("sends each host command by name with its argument record", async () => {
    const fake = fakeBridge();
    const { hostCommands: c } = await loadHost({ __TOVRI__: fake.bridge, open: () => { throw new Error("no"); } });
    const cases: Array<[() => Promise<unknown>, string, Record<string, unknown>]> = [
      [c.name, "platform_name", {}],
      [c.keyPermission, "key_permission", {}],
      [c.requestKeyPermission, "request_key_permission", {}],
      [c.startKeys, "start_keys", {}],
      [c.stopKeys, "stop_keys", {}],
      [c.idleSeconds, "idle_seconds", {}],
      [() => c.cursorQuiet([1, 2], [0, 0, 5, 5]), "cursor_quiet", { at: [1, 2], rect: [0, 0, 5, 5] }],
      [c.fullscreenActive, "fullscreen_active", {}],
      [c.screenOff, "screen_off", {}],
      [c.frontWindows, "front_windows", {}],
      [c.agentsStatus, "agents_status", {}],
      [() => c.agentLink("claude"), "agent_link", { id: "claude" }],
      [() => c.agentUnlink("codex"), "agent_unlink", { id: "codex" }],
      [c.openSettings, "open_settings", {}],
      [() => c.openPlay("dice"), "open_play", { tab: "dice" }],
      [c.appReplaceable, "app_replaceable", {}],
      [c.quit, "quit", {}],
      [c.debugEnabled, "debug_enabled", {}],
      [() => c.debugWrite("a.json", "eA=="), "debug_write", { name: "a.json", data: "eA==" }],
    ];
    for (const [call, cmd, args] of cases) {
      fake.calls.length = 0;
      await call();
      expect(fake.calls, cmd).toEqual([{ cmd, args }]);
    }
  });

  it("passes results and rejections through unchanged", async () => {
    const rows = [{ id: "claude", name: "Claude Code", installed: false, linked: true, file: "~/.claude/settings.json" }];
    const fake = fakeBridge({
      agents_status: rows,
      idle_seconds: 42,
      agent_link: () => Promise.reject("설정 파일을 읽지 못했어요"),
      open_settings: () => Promise.reject("window failed"),
    });
    const { hostCommands: c, invokeOr } = await loadHost({ __TOVRI__: fake.bridge });
    expect(await c.agentsStatus()).toBe(rows);
    expect(await c.idleSeconds()).toBe(42);
    await expect(c.agentLink("claude")).rejects.toBe("설정 파일을 읽지 못했어요");
    await expect(c.openSettings()).rejects.toBe("window failed");
    expect(await invokeOr("idle_seconds", undefined, 0)).toBe(42);
    expect(fake.calls.at(-1)).toEqual({ cmd: "idle_seconds", args: {} });
  });

  it("hands a listener the payload alone, and unsubscribes by the shell's listener id", async () => {
    const fake = fakeBridge();
    const { listenPayload } = await loadHost({ __TOVRI__: fake.bridge });
    const got: unknown[] = [];
    const unlisten = await listenPayload("agent", (p) => got.push(p));
    const message = { agent: "claude", signal: "done", session: "s1", title: "t", project: null, detail: null };
    fake.raise("agent", message);
    fake.raise("cursor", [1, 2]);
    expect(got).toEqual([message]);
    expect(got[0]).toBe(message);
    await unlisten();
    expect(fake.unlistened).toEqual([["agent", 7]]);
  });

  it("emits to every window of a label", async () => {
    const fake = fakeBridge();
    const { emitToWindow } = await loadHost({ __TOVRI__: fake.bridge });
    await emitToWindow("settings", "prefs", { size: 4 });
    expect(fake.calls).toEqual([
      { cmd: "plugin:event|emit_to", args: { target: "settings", event: "prefs", payload: { size: 4 } } },
    ]);
  });

  it.each<[string, Record<string, unknown>, { x: number; y: number; w: number; h: number }]>([
    [
      "a 150 % monitor's work area, unrounded",
      { "plugin:window|current_monitor": monitor(1.5, { position: { x: 0, y: 0 }, size: { width: 2560, height: 1400 } }) },
      { x: 0, y: 0, w: 1706.6666666666667, h: 933.3333333333334 },
    ],
    [
      "the primary monitor when the window is on none",
      {
        "plugin:window|current_monitor": null,
        "plugin:window|primary_monitor": monitor(2, { position: { x: 100, y: 50 }, size: { width: 1920, height: 1000 } }),
      },
      { x: 50, y: 25, w: 960, h: 500 },
    ],
    [
      "the whole monitor when it has no work area",
      { "plugin:window|current_monitor": monitor(2, null, { x: -3840, y: 0, width: 3840, height: 2160 }) },
      { x: -1920, y: 0, w: 1920, h: 1080 },
    ],
    [
      "a fixed area when the shell knows no monitor",
      { "plugin:window|current_monitor": null, "plugin:window|primary_monitor": null },
      { x: 0, y: 0, w: 1440, h: 900 },
    ],
  ])("workArea: %s", async (_name, answers, area) => {
    const { petWindow } = await loadHost({ __TOVRI__: fakeBridge(answers).bridge });
    expect(await petWindow.workArea()).toEqual(area);
  });

  it("primaryScale is the primary monitor's scale, or 1 without one", async () => {
    let host = await loadHost({ __TOVRI__: fakeBridge({ "plugin:window|primary_monitor": monitor(1.75, null) }).bridge });
    expect(await host.petWindow.primaryScale()).toBe(1.75);
    host = await loadHost({ __TOVRI__: fakeBridge({ "plugin:window|primary_monitor": null }).bridge });
    expect(await host.petWindow.primaryScale()).toBe(1);
  });

  it("position sends both queries at once and divides by the scale", async () => {
    const pending: Array<{ cmd: string; resolve: (v: unknown) => void }> = [];
    const bridge: TovriPageBridge = {
      label: "pet",
      invoke: (cmd) => new Promise((resolve) => pending.push({ cmd, resolve })),
      notify: () => {},
      listen: async () => 1,
      unlisten: async () => {},
    };
    const { petWindow } = await loadHost({ __TOVRI__: bridge });
    const position = petWindow.position();
    await Promise.resolve();
    expect(pending.map((p) => p.cmd).sort()).toEqual(["plugin:window|outer_position", "plugin:window|scale_factor"]);
    for (const p of pending) p.resolve(p.cmd.endsWith("scale_factor") ? 1.5 : { x: 300, y: 1200 });
    expect(await position).toEqual({ x: 200, y: 800 });
  });

  it("sends window changes in logical pixels and hands the moved event on as it comes", async () => {
    const fake = fakeBridge({ "plugin:window|set_shape": true });
    const { petWindow: w } = await loadHost({ __TOVRI__: fake.bridge });
    await w.setPosition(10.5, 20);
    await w.setSize(96, 120);
    await w.show();
    await w.clickThrough(true);
    expect(await w.setShape([0, 0, 4, 4])).toBe(true);
    w.sendShape([1, 1, 2, 2]);
    // The moves and the outlines after the first answer ask nothing back.
    expect(fake.calls).toEqual([
      { cmd: "plugin:window|set_position", args: { x: 10.5, y: 20 }, oneWay: true },
      { cmd: "plugin:window|set_size", args: { width: 96, height: 120 } },
      { cmd: "plugin:window|show", args: {} },
      { cmd: "plugin:window|set_ignore_cursor_events", args: { ignore: true } },
      { cmd: "plugin:window|set_shape", args: { rects: [0, 0, 4, 4] } },
      { cmd: "plugin:window|set_shape", args: { rects: [1, 1, 2, 2] }, oneWay: true },
    ]);

    const moved = vi.fn();
    expect(w.onMoved(moved)).toBeUndefined();
    await Promise.resolve();
    fake.raise("window-moved", { x: 640, y: 980 });
    expect(moved).toHaveBeenCalledWith(expect.objectContaining({ event: "window-moved", payload: { x: 640, y: 980 } }));
  });

  it("opens the settings store by file name and reads and writes by its id", async () => {
    const fake = fakeBridge({
      "plugin:store|load": 3,
      "plugin:store|get": { exists: true, value: 4 },
    });
    const { openSettingsStore } = await loadHost({ __TOVRI__: fake.bridge });
    const store = await openSettingsStore("prefs.json");
    expect(await store.get("size")).toEqual({ exists: true, value: 4 });
    await store.set("sound", false);
    expect(fake.calls).toEqual([
      { cmd: "plugin:store|load", args: { path: "prefs.json" } },
      { cmd: "plugin:store|get", args: { rid: 3, key: "size" } },
      { cmd: "plugin:store|set", args: { rid: 3, key: "sound", value: false } },
    ]);
  });
});
