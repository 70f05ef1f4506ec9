// The one way the pages reach the native host and the desktop shell. Outside the shell (the pages
// opened in an ordinary browser) every operation answers at once with a fixed fallback that
// describes a macOS host, so the pages load and run without one.
//
// Inside the shell nothing is caught here: a command's result or rejection reaches the caller as
// the shell gave it.

import { emitTo } from "./facilities/event";
import { loadStore, storeGet, storeSet } from "./facilities/store";
import * as shellWindow from "./facilities/window";
import type { Monitor, PhysicalPoint } from "./facilities/window";
import { browserWindow, inShell, invokeOr, shell, type BridgeEvent } from "./shell-bridge";

export type { BridgeEvent, TovriPageBridge } from "./shell-bridge";
export type { Monitor } from "./facilities/window";
export { inShell, invokeOr };

export interface AgentStatus {
  id: string;
  name: string;
  installed: boolean;
  linked: boolean;
  file: string;
}

/** Another program's window, logical pixels. */
export interface FrontWindow {
  x: number;
  y: number;
  w: number;
  h: number;
}

/** Top-left of the window's outer frame, logical pixels. */
export interface Position {
  x: number;
  y: number;
}

/** Logical pixels. */
export interface WorkArea {
  x: number;
  y: number;
  w: number;
  h: number;
}

/** Ends a subscription made with `listenPayload`. */
export type Unlisten = () => Promise<void>;

/** The DOM parts the fallbacks use; read from the global scope at each call. */
function openInBrowser(url: string): void {
  // A browser that blocks pop-ups answers null or throws; either way the page goes on.
  try {
    browserWindow()?.open?.(url);
  } catch {
    // nothing to do
  }
}

function sampleAgents(): AgentStatus[] {
  return [
    { id: "claude", name: "Claude Code", installed: true, linked: false, file: "~/.claude/settings.json" },
    { id: "codex", name: "Codex", installed: false, linked: false, file: "~/.codex/hooks.json" },
  ];
}

export const hostCommands = {
  name: (): Promise<string> => invokeOr("platform_name", {}, "macos"),
  keyPermission: (): Promise<boolean> => invokeOr("key_permission", {}, true),
  requestKeyPermission: (): Promise<void> => invokeOr("request_key_permission"),
  startKeys: (): Promise<boolean> => invokeOr("start_keys", {}, false),
  stopKeys: (): Promise<void> => invokeOr("stop_keys"),
  idleSeconds: (): Promise<number> => invokeOr("idle_seconds", {}, 0),
  /** Where the pointer feed may hold back moves made after the place `at` (physical pixels). */
  cursorQuiet: (at: number[], rect: number[] | null): Promise<void> => invokeOr("cursor_quiet", { at, rect }),
  fullscreenActive: (): Promise<boolean> => invokeOr("fullscreen_active", {}, false),
  screenOff: (): Promise<boolean> => invokeOr("screen_off", {}, false),
  frontWindows: (): Promise<FrontWindow[]> => invokeOr<FrontWindow[]>("front_windows", {}, []),
  agentsStatus: (): Promise<AgentStatus[]> => invokeOr("agents_status", {}, sampleAgents()),
  agentLink: (id: string): Promise<void> => invokeOr("agent_link", { id }),
  agentUnlink: (id: string): Promise<void> => invokeOr("agent_unlink", { id }),
  openSettings: (): Promise<void> => {
    if (inShell) return shell().invoke("open_settings", {}) as Promise<void>;
    openInBrowser("settings.html");
    return Promise.resolve();
  },
  // Tab ids are the play page's own plain words, so the address takes them as they are.
  openPlay: (tab: string): Promise<void> => {
    if (inShell) return shell().invoke("open_play", { tab }) as Promise<void>;
    openInBrowser("play.html?tab=" + tab);
    return Promise.resolve();
  },
  appReplaceable: (): Promise<boolean> => invokeOr("app_replaceable", {}, true),
  quit: (): Promise<void> => invokeOr("quit"),
  debugEnabled: (): Promise<boolean> => invokeOr("debug_enabled", {}, false),
  debugWrite: (name: string, data: string): Promise<void> => invokeOr("debug_write", { name, data }),
};

/**
 * Calls the handler with each payload of the named event (never the envelope). Resolves with a
 * function that ends the subscription.
 */
export async function listenPayload(event: string, handler: (payload: unknown) => void): Promise<Unlisten> {
  if (!inShell) return async () => {};
  const b = shell();
  const id = await b.listen(event, (e) => handler(e.payload));
  return () => b.unlisten(event, id);
}

/** Sends the event to every window and web view with the label. */
export async function emitToWindow(label: string, event: string, payload: unknown): Promise<void> {
  if (!inShell) return;
  await emitTo(label, event, payload);
}

function pageScale(): number {
  return browserWindow()?.devicePixelRatio ?? 1;
}

// Used when the shell knows no monitor at all.
const FALLBACK_AREA: WorkArea = { x: 0, y: 0, w: 1440, h: 900 };

/** The monitor's work area (its whole rectangle when it has none) in logical pixels. */
function logicalWorkArea(monitor: Monitor): WorkArea {
  const s = monitor.scaleFactor;
  const area = monitor.workArea ?? { position: monitor.position, size: monitor.size };
  return {
    x: area.position.x / s,
    y: area.position.y / s,
    w: area.size.width / s,
    h: area.size.height / s,
  };
}

/** Operations on the window the page runs in. */
export const petWindow = {
  scale: async (): Promise<number> => {
    if (!inShell) return pageScale();
    return shellWindow.scaleFactor();
  },
  primaryScale: async (): Promise<number> => {
    if (!inShell) return pageScale();
    const monitor = await shellWindow.primaryMonitor();
    return monitor ? monitor.scaleFactor : 1;
  },
  position: async (): Promise<Position> => {
    if (!inShell) return { x: 0, y: 0 };
    // Both from the same moment: a move between two awaits would pair a stale scale.
    const [outer, s] = await Promise.all([
      shellWindow.outerPosition(),
      shellWindow.scaleFactor(),
    ]);
    return { x: outer.x / s, y: outer.y / s };
  },
  /**
   * Where the pointer is now, physical screen pixels; null outside the shell. A page event's
   * screen position is its window-relative one plus where the web view last believed the window
   * to be, so it runs ahead or behind while the window itself moves.
   */
  cursor: async (): Promise<PhysicalPoint | null> => {
    if (!inShell) return null;
    return shellWindow.cursorPosition();
  },
  /** Asks nothing back: the window's moved event tells of a place the window manager chose. */
  setPosition: async (x: number, y: number): Promise<void> => {
    if (!inShell) return;
    shellWindow.setPosition(x, y);
  },
  /**
   * `setPosition` with the shell's answer: false where the window manager keeps the window where
   * it stands whatever the program asks (sway, weston), so the page moves nothing by itself.
   */
  place: async (x: number, y: number): Promise<boolean> => {
    if (!inShell) return true;
    return (await shellWindow.placeAt(x, y)) !== false;
  },
  /**
   * Hands the drag of the button still held to the window manager's own move where it ignores
   * `setPosition`: true once the button is let go. False at once: the page moves the window.
   */
  startDragging: async (): Promise<boolean> => {
    if (!inShell) return false;
    return (await shellWindow.startDragging()) === true;
  },
  setSize: async (w: number, h: number): Promise<void> => {
    if (!inShell) return;
    await shellWindow.setSize(w, h);
  },
  show: async (): Promise<void> => {
    if (!inShell) return;
    await shellWindow.show();
  },
  clickThrough: async (flag: boolean): Promise<void> => {
    if (!inShell) return;
    await shellWindow.setIgnoreCursorEvents(flag);
  },
  /**
   * The window's drawn outline, rectangles as x, y, w, h after each other in logical pixels; the
   * shell cuts the window to it while the screen has no compositor. False: it never cuts this one.
   */
  setShape: async (rects: number[]): Promise<boolean> => {
    if (!inShell) return false;
    return (await shellWindow.setShape(rects)) !== false;
  },
  /** `setShape` once it answered true: the answer stays the same for the window's life. */
  sendShape: (rects: number[]): void => {
    if (inShell) shellWindow.notifyShape(rects);
  },
  /** The handler gets the envelope; its payload is the new outer position, physical pixels. */
  onMoved: (handler: (e: BridgeEvent) => void): void => {
    if (!inShell) return;
    void shell().listen("window-moved", handler);
  },
  workArea: async (): Promise<WorkArea> => {
    if (!inShell) {
      const w = browserWindow();
      return { x: 0, y: 0, w: w?.innerWidth ?? 0, h: w?.innerHeight ?? 0 };
    }
    const monitor =
      (await shellWindow.currentMonitor()) ??
      (await shellWindow.primaryMonitor());
    return monitor ? logicalWorkArea(monitor) : { ...FALLBACK_AREA };
  },
  /** The work areas of every monitor; none outside the shell. */
  workAreas: async (): Promise<WorkArea[]> => {
    if (!inShell) return [];
    const list = await shellWindow.availableMonitors();
    return Array.isArray(list) ? list.map(logicalWorkArea) : [];
  },
};

/** One open key-value store of the shell's settings store. */
export interface SettingsStore {
  get(key: string): Promise<{ exists: boolean; value: unknown }>;
  set(key: string, value: unknown): Promise<void>;
}

/**
 * Opens the shell's settings store for a file in the data folder; the shell saves it by itself
 * shortly after changes. Only inside the shell: a browser has no such store.
 */
export async function openSettingsStore(path: string): Promise<SettingsStore> {
  if (!inShell) throw new Error("the settings store exists only inside the desktop shell");
  const rid = await loadStore(path);
  return {
    get: (key) => storeGet(rid, key),
    set: (key, value) => storeSet(rid, key, value),
  };
}
