// What the pet's menus (the tray's and the sprite's context menu) are built from.

export interface MenuState {
  shape: string;
  hidden: boolean;
  timerRunning: boolean;
  update: boolean;
  play: boolean;
}

export interface MenuActions {
  focus(minutes: number): void;
  stopFocus(): void;
  shape(id: string): void;
  toggleHidden(): void;
  play(tab: string): void;
  settings(): void;
  update(): void;
  quit(): void;
}

/** A menu as built for the tray or the sprite's context menu. */
export type Menu = unknown;
/** A tray picture. */
export type TrayIcon = unknown;
