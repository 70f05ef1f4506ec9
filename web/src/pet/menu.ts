// What the pet's menus (the tray's and the sprite's context menu) are built from, and the menu
// itself as plain entries: the shell turns them into a native menu.

import { SHAPES } from "../core/pose";
import { STRINGS } from "../shared/strings";

/** The play window's tabs, in the order they show. */
export const PLAY_TABS = Object.freeze(["ladder", "draw", "dice"] as const);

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

export type MenuEntry =
  | { kind: "item"; text: string; enabled: boolean; action: () => void }
  | { kind: "check"; text: string; checked: boolean; action: () => void }
  | { kind: "submenu"; text: string; items: MenuEntry[] }
  | { kind: "separator" };

/** A menu as built for the tray or the sprite's context menu. */
export type Menu = MenuEntry[];

const item = (text: string, action: () => void, enabled = true): MenuEntry => ({ kind: "item", text, enabled, action });
const check = (text: string, checked: boolean, action: () => void): MenuEntry => ({ kind: "check", text, checked, action });
const separator: MenuEntry = { kind: "separator" };

/** A new menu in the current language; menus are never changed once built. */
export function buildMenu(state: MenuState, actions: MenuActions): Menu {
  const s = STRINGS;
  const menu: Menu = [];
  if (state.update) menu.push(item(s.menuUpdate, () => actions.update()), separator);
  menu.push({
    kind: "submenu",
    text: s.menuTimer,
    items: [
      item(s.menuMinutes(25), () => actions.focus(25)),
      item(s.menuMinutes(50), () => actions.focus(50)),
      separator,
      item(s.menuStopTimer, () => actions.stopFocus(), state.timerRunning),
    ],
  });
  menu.push({
    kind: "submenu",
    text: s.menuShape,
    items: SHAPES.map((id) => check(s.shape[id], id === state.shape, () => actions.shape(id))),
  });
  if (state.play) {
    menu.push({ kind: "submenu", text: s.menuPlay, items: PLAY_TABS.map((tab) => item(s.play[tab], () => actions.play(tab))) });
  }
  menu.push(
    check(s.menuHide, state.hidden, () => actions.toggleHidden()),
    separator,
    item(s.menuSettings, () => actions.settings()),
    item(s.menuQuit, () => actions.quit()),
  );
  return menu;
}
