// The pet window's features behind the pet record: the tray, its menus and the global shortcuts,
// updates, the timekeeping (focus timer, breaks, once-a-day notices; built in timekeeping.ts), and
// the trips and perching. The page calls them at their places through the pet record; each
// default here does nothing (or answers its neutral value) until its feature supplies the real one.

import { buildMenu, type Menu, type MenuActions, type MenuState } from "./menu";
import { trayIconImage, type TrayPicture } from "./tray-icon";

export type TrayIcon = TrayPicture;

export interface Tray {
  buildMenu(state: MenuState, actions: MenuActions): Menu;
  trayIconImage(shape: string, platform: string): TrayIcon;
  /** Creates the tray icon with its picture and menu. */
  create(icon: TrayIcon, menu: Menu): Promise<void>;
  /** Hands a new menu, and a new picture when given, to the tray holder. */
  update(menu: Menu, icon?: TrayIcon): void;
  /** Pops the menu up at the pointer. */
  popup(menu: Menu): void;
  registerShortcuts(): Promise<void>;
  /** Both global shortcuts are registered. */
  shortcutsOk(): boolean;
}

export interface Updates {
  checkUpdate(source: "auto" | "settings"): Promise<void>;
  /** Keeps a found update's offer back for `ms`, then offers it once the bubble is free. */
  holdOffer(ms: number): void;
  installUpdate(): Promise<void>;
  /** An update is known. */
  known(): boolean;
  /** The payload of `update-state`. */
  state(): { status: string; next: string | null };
  /** The update error text, empty when none. */
  errorText: string;
}

export interface Timekeeping {
  focus(minutes: number): void;
  stopFocus(): void;
  timerRunning(): boolean;
  /** Ends the focus or rest phase when its time has come. */
  phaseEnd(): void;
  /** The engine's timer text from the focus timer. */
  timerText(): void;
  breakCounter(idle: number): void;
  breakReminder(): void;
  showGreeting(idle: number): void;
  showWeatherNotice(): void;
  refreshWeather(force?: boolean): Promise<void>;
  /** Forgets the last weather reading. */
  dropWeather(): void;
}

/** Trips and perching; built in movement.ts. */
export interface Movement {
  /** The running trip plan, or none. */
  tripPlan(): unknown;
  stepTrip(dt: number): Promise<void>;
  followPerch(dt: number): void;
  /** The pet is away from its perch anchor, on its way to or along a window. */
  perchAway(): boolean;
  canWander(): boolean;
  canPerch(): boolean;
  nextTripAt(): number;
  startTrip(kind?: string): Promise<void>;
  /** Brings a wandering pet back inside a work area that no longer holds it. */
  keepInside(): Promise<void>;
  pollPerch(): Promise<void>;
  anchorPerch(): void;
  /** Forgets the perch target and front window, releases the anchor and clears the engine's trip. */
  resetPerch(): void;
  /** The pet's size changed: the target is worked out anew by the next poll, which runs at once. */
  perchSized(): void;
  /** For the dump: the front window perched on, the target and the ratio. */
  perchState(): { rect: unknown; to: unknown; ratio: number };
}

const done = (): Promise<void> => Promise.resolve();

export function idleTray(): Tray {
  return {
    buildMenu,
    trayIconImage,
    create: done,
    update: () => {},
    popup: () => {},
    registerShortcuts: done,
    shortcutsOk: () => false,
  };
}

export function idleUpdates(): Updates {
  return {
    checkUpdate: done,
    holdOffer: () => {},
    installUpdate: done,
    known: () => false,
    state: () => ({ status: "idle", next: null }),
    errorText: "",
  };
}
