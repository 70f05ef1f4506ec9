import { afterEach, describe, expect, it } from "vitest";
import { setLanguage } from "../shared/strings";
import { setPref } from "./control";
import { fakeWorld, settle } from "./fake-pet";
import { contextMenu } from "./input";
import type { Menu } from "./menu";
import type { Pet } from "./pet";
import type { NativeItem, ShortcutEvent, Surfaces } from "./surfaces";
import { SHORTCUT_FOCUS, SHORTCUT_HIDE, shellTray } from "./tray";

interface FakeShell {
  surfaces: Surfaces;
  calls: string[];
  menus: Map<number, NativeItem[]>;
  /** Activates the item with this text in the menu as the shell would. */
  click(rid: number, text: string): void;
  press(shortcut: string, state?: ShortcutEvent["state"]): void;
  refuse: Set<string>;
}

function fakeShell(): FakeShell {
  let next = 1;
  let menuHandler: (id: string) => void = () => {};
  let shortcutHandler: (e: ShortcutEvent) => void = () => {};
  const calls: string[] = [];
  const menus = new Map<number, NativeItem[]>();
  const refuse = new Set<string>();
  const find = (items: NativeItem[], text: string): string | undefined => {
    for (const it of items) {
      if (it.kind === "submenu") {
        const id = find(it.items, text);
        if (id) return id;
      } else if (it.kind !== "separator" && it.text === text) return it.id;
    }
    return undefined;
  };
  const surfaces: Surfaces = {
    newImage: async (p) => (calls.push(`image ${p.width}x${p.height}`), next++),
    newMenu: async (items) => {
      const rid = next++;
      menus.set(rid, items);
      calls.push(`menu ${rid}`);
      return rid;
    },
    popup: async (rid) => void calls.push(`popup ${rid}`),
    close: async (rid) => {
      menus.delete(rid);
      calls.push(`close ${rid}`);
    },
    newTray: async (o) => (calls.push(`tray ${JSON.stringify(o)}`), next++),
    setTrayIcon: async (_rid, icon) => void calls.push(`set_icon ${icon}`),
    setTrayTemplate: async (_rid, t) => void calls.push(`template ${t}`),
    setTrayMenu: async (_rid, menu) => void calls.push(`set_menu ${menu}`),
    registerShortcut: async (a) => {
      if (refuse.has(a)) throw "taken";
      calls.push(`register ${a}`);
    },
    unregisterAllShortcuts: async () => void calls.push("unregister_all"),
    onMenuEvent: async (h) => void (menuHandler = h),
    onShortcut: async (h) => void (shortcutHandler = h),
  };
  return {
    surfaces,
    calls,
    menus,
    refuse,
    // The shell keeps a released menu's items around until it is gone; their ids must not act.
    click: (rid, text) => menuHandler(find(menus.get(rid) ?? [], text) ?? `gone-${text}`),
    press: (shortcut, state = "Pressed") => shortcutHandler({ shortcut, state }),
  };
}

function withTray(options: { inShell?: boolean } = {}): { pet: Pet; shell: FakeShell; emitted: ReturnType<typeof fakeWorld>["emitted"] } {
  const w = fakeWorld(options);
  const shell = fakeShell();
  w.pet.w.platform = "linux";
  w.pet.tray = shellTray(w.pet, shell.surfaces);
  return { pet: w.pet, shell, emitted: w.emitted };
}

const menuOf = (pet: Pet): Menu => pet.tray.buildMenu({ shape: pet.prefs.values.shape, hidden: false, timerRunning: false, update: false, play: false }, {
  focus: () => {},
  stopFocus: () => {},
  shape: (id) => setPref(pet, "shape", id),
  toggleHidden: () => {},
  play: () => {},
  settings: () => {},
  update: () => {},
  quit: () => {},
});

afterEach(() => void setLanguage("ko"));

describe("tray holder", () => {
  it("makes the tray once with its id, picture, menu and tooltip, then replaces menu and picture", async () => {
    setLanguage("ko");
    const { pet, shell } = withTray();
    await pet.tray.create(pet.tray.trayIconImage("tovri", "windows"), menuOf(pet));
    expect(shell.calls).toEqual([
      "image 32x32",
      "menu 2",
      `tray ${JSON.stringify({ id: "tovri", icon: 1, iconAsTemplate: false, menu: 2, tooltip: "토브리", showMenuOnLeftClick: true })}`,
      "close 1",
    ]);
    shell.calls.length = 0;

    // A shape change from the tray's own menu: the pet changes, the tray gets a new picture and
    // a new menu, the old menu is released and its items no longer act.
    setLanguage("en");
    shell.click(2, "고양이");
    await settle();
    expect(pet.prefs.values.shape).toBe("cat");
    expect(shell.calls).toEqual(["image 32x32", "set_icon 4", "template false", "close 4", "menu 5", "set_menu 5", "close 2"]);
    expect(JSON.stringify(shell.menus.get(5))).toContain('"text":"Cat","checked":true');
    shell.click(2, "강아지");
    await settle();
    expect(pet.prefs.values.shape).toBe("cat");
    // The tooltip stays as it was made.
    expect(shell.calls.filter((c) => c.startsWith("tray"))).toEqual([]);
  });

  it("turning play on gives the tray's menu its play submenu", async () => {
    const { pet, shell } = withTray();
    await pet.tray.create(pet.tray.trayIconImage("tovri", "linux"), menuOf(pet));
    setPref(pet, "play", true);
    await settle();
    const rid = Number(shell.calls.filter((c) => c.startsWith("set_menu")).pop()?.split(" ")[1]);
    expect(JSON.stringify(shell.menus.get(rid))).toContain('"text":"놀이"');
  });

  it("does nothing outside the shell or before the tray exists", async () => {
    const outside = withTray({ inShell: false });
    await outside.pet.tray.create(outside.pet.tray.trayIconImage("tovri", "windows"), menuOf(outside.pet));
    contextMenu(outside.pet);
    await outside.pet.tray.registerShortcuts();
    const early = withTray();
    setPref(early.pet, "shape", "dog");
    await settle();
    expect([...outside.shell.calls, ...early.shell.calls]).toEqual([]);
  });

  it("a right click pops up a fresh menu and releases the one before", async () => {
    const { pet, shell } = withTray();
    contextMenu(pet);
    await settle();
    contextMenu(pet);
    await settle();
    expect(shell.calls).toEqual(["menu 1", "popup 1", "menu 2", "close 1", "popup 2"]);
    shell.click(2, "숨기기");
    await settle();
    expect(pet.prefs.values.hidden).toBe(true);
  });
});

describe("registerShortcuts", () => {
  it.each([
    { name: "both registered", shortcuts: true, refuse: [] as string[], calls: ["unregister_all", `register ${SHORTCUT_HIDE}`, `register ${SHORTCUT_FOCUS}`], sent: [true] },
    { name: "the second taken", shortcuts: true, refuse: [SHORTCUT_FOCUS], calls: ["unregister_all", `register ${SHORTCUT_HIDE}`], sent: [false] },
    { name: "preference off", shortcuts: false, refuse: [], calls: ["unregister_all"], sent: [] },
  ])("$name", async ({ shortcuts, refuse, calls, sent }) => {
    const { pet, shell, emitted } = withTray();
    pet.prefs.set("shortcuts", shortcuts);
    for (const r of refuse) shell.refuse.add(r);
    await pet.tray.registerShortcuts();
    expect(shell.calls).toEqual(calls);
    expect(pet.tray.shortcutsOk()).toBe(sent[0] ?? false);
    expect(emitted.filter((e) => e.event === "shortcuts-ok")).toEqual(sent.map((ok) => ({ label: "settings", event: "shortcuts-ok", payload: ok })));
  });

  it("act on press only: Ctrl+Alt+P toggles hidden, Ctrl+Alt+F starts or stops the timer", async () => {
    const { pet, shell } = withTray();
    const timer: string[] = [];
    let running = false;
    pet.timekeeping.timerRunning = () => running;
    pet.timekeeping.focus = (m) => void (timer.push(`focus ${m}`), (running = true));
    pet.timekeeping.stopFocus = () => void (timer.push("stop"), (running = false));
    await pet.tray.registerShortcuts();
    shell.press(SHORTCUT_HIDE);
    expect(pet.prefs.values.hidden).toBe(true);
    shell.press(SHORTCUT_HIDE, "Released");
    expect(pet.prefs.values.hidden).toBe(true);
    shell.press(SHORTCUT_FOCUS);
    shell.press(SHORTCUT_FOCUS, "Released");
    shell.press(SHORTCUT_FOCUS);
    expect(timer).toEqual(["focus 25", "stop"]);

    // Turned off: the handlers are gone with the registrations.
    setPref(pet, "shortcuts", false);
    await settle();
    shell.press(SHORTCUT_HIDE);
    expect(pet.prefs.values.hidden).toBe(true);
    expect(pet.tray.shortcutsOk()).toBe(false);
  });
});
