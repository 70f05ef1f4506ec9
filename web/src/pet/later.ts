// Operations of the pet window that belong to features still to come: the tray, its menus and
// the global shortcuts, updates, the focus timer and once-a-day notices, and the trips and
// perching. The page calls them at their places already; each does nothing (or answers its
// neutral value) until its feature fills it in here.

import type { Pet } from "./pet";
import type { MenuActions, MenuState } from "./control";

/** A menu as built for the tray or the sprite's context menu. */
export type Menu = unknown;
/** A tray picture. */
export type TrayIcon = unknown;

export const tray = {
  buildMenu(_pet: Pet, _state: MenuState, _actions: MenuActions): Menu {
    return null;
  },
  trayIconImage(_pet: Pet, _shape: string, _platform: string): TrayIcon {
    return null;
  },
  /** Creates the tray icon with its picture and menu. */
  create(_pet: Pet, _icon: TrayIcon, _menu: Menu): Promise<void> {
    return Promise.resolve();
  },
  /** Hands a new menu, and a new picture when given, to the tray holder. */
  update(_pet: Pet, _menu: Menu, _icon?: TrayIcon): void {},
  /** Pops the menu up at the pointer. */
  popup(_pet: Pet, _menu: Menu): void {},
  registerShortcuts(_pet: Pet): Promise<void> {
    return Promise.resolve();
  },
  /** Both global shortcuts are registered. */
  shortcutsOk(_pet: Pet): boolean {
    return false;
  },
};

export const updates = {
  checkUpdate(_pet: Pet, _source: "auto" | "settings"): Promise<void> {
    return Promise.resolve();
  },
  installUpdate(_pet: Pet): Promise<void> {
    return Promise.resolve();
  },
  /** An update is known. */
  known(_pet: Pet): boolean {
    return false;
  },
  /** The payload of `update-state`. */
  state(_pet: Pet): { status: string; next: string | null } {
    return { status: "idle", next: null };
  },
  /** The update error text, empty when none. */
  errorText: "",
};

export const timekeeping = {
  focus(_pet: Pet, _minutes: number): void {},
  stopFocus(_pet: Pet): void {},
  timerRunning(_pet: Pet): boolean {
    return false;
  },
  /** Ends the focus or rest phase when its time has come. */
  phaseEnd(_pet: Pet): void {},
  /** The engine's timer text from the focus timer. */
  timerText(_pet: Pet): void {},
  breakCounter(_pet: Pet, _idle: number): void {},
  breakReminder(_pet: Pet): void {},
  showGreeting(_pet: Pet, _idle: number): void {},
  showWeatherNotice(_pet: Pet): void {},
  refreshWeather(_pet: Pet, _force = false): Promise<void> {
    return Promise.resolve();
  },
  /** Forgets the last weather reading. */
  dropWeather(_pet: Pet): void {},
};

export const movement = {
  /** The running trip plan, or none. */
  tripPlan(_pet: Pet): unknown {
    return null;
  },
  stepTrip(_pet: Pet, _dt: number): Promise<void> {
    return Promise.resolve();
  },
  followPerch(_pet: Pet, _dt: number): void {},
  /** The pet is away from its perch anchor, on its way to or along a window. */
  perchAway(_pet: Pet): boolean {
    return false;
  },
  canWander(_pet: Pet): boolean {
    return false;
  },
  canPerch(_pet: Pet): boolean {
    return false;
  },
  nextTripAt(_pet: Pet): number {
    return Infinity;
  },
  startTrip(_pet: Pet, _kind?: string): Promise<void> {
    return Promise.resolve();
  },
  pollPerch(_pet: Pet): Promise<void> {
    return Promise.resolve();
  },
  anchorPerch(_pet: Pet): void {},
  /** Forgets the perch target and front window, releases the anchor and clears the engine's trip. */
  resetPerch(pet: Pet): void {
    pet.engine.trip = null;
  },
  /** For the dump: the front window perched on, the target and the ratio. */
  perchState(_pet: Pet): { rect: unknown; to: unknown; ratio: number } {
    return { rect: null, to: null, ratio: 0 };
  },
};
