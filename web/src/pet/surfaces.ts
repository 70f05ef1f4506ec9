// The shell's native surfaces as the pet page calls them: pictures, menus, the tray, global
// shortcuts. Menus and pictures live in the shell as resources named by number; a menu's items
// call back through the `menu-event` event, global shortcuts through `global-shortcut`.

import * as shortcuts from "../shared/facilities/global-shortcut";
import { newImage } from "../shared/facilities/image";
import * as menu from "../shared/facilities/menu";
import * as resources from "../shared/facilities/resources";
import * as tray from "../shared/facilities/tray";
import { listenPayload } from "../shared/host";
import type { Menu, MenuEntry } from "./menu";
import type { TrayPicture } from "./tray-icon";

/** A menu item as the shell takes it: the actions stay in the page, keyed by the item's id. */
export type NativeItem =
  | { kind: "item"; id: string; text: string; enabled: boolean }
  | { kind: "check"; id: string; text: string; checked: boolean }
  | { kind: "submenu"; text: string; items: NativeItem[] }
  | { kind: "separator" };

export interface ShortcutEvent {
  shortcut: string;
  state: "Pressed" | "Released";
}

/** What the pet page needs of the shell for its menus, tray and shortcuts. */
export interface Surfaces {
  newImage(picture: TrayPicture): Promise<number>;
  newMenu(items: NativeItem[]): Promise<number>;
  popup(menu: number): Promise<void>;
  close(rid: number): Promise<void>;
  newTray(options: tray.NewTray): Promise<number>;
  setTrayIcon(tray: number, icon: number): Promise<void>;
  setTrayTemplate(tray: number, asTemplate: boolean): Promise<void>;
  setTrayMenu(tray: number, menu: number): Promise<void>;
  registerShortcut(accelerator: string): Promise<void>;
  unregisterAllShortcuts(): Promise<void>;
  onMenuEvent(handler: (itemId: string) => void): Promise<unknown>;
  onShortcut(handler: (e: ShortcutEvent) => void): Promise<unknown>;
}

export const shellSurfaces: Surfaces = {
  newImage: (p) => newImage(p.rgba, p.width, p.height),
  newMenu: menu.newMenu,
  popup: menu.popup,
  close: resources.close,
  newTray: tray.newTray,
  setTrayIcon: tray.setIcon,
  setTrayTemplate: tray.setIconAsTemplate,
  setTrayMenu: tray.setMenu,
  registerShortcut: shortcuts.register,
  unregisterAllShortcuts: shortcuts.unregisterAll,
  onMenuEvent: (handler) =>
    listenPayload("menu-event", (p) => {
      const id = (p as { id?: unknown } | null)?.id;
      if (typeof id === "string") handler(id);
    }),
  onShortcut: (handler) =>
    listenPayload("global-shortcut", (p) => {
      const e = p as Partial<ShortcutEvent> | null;
      if (typeof e?.shortcut === "string" && (e.state === "Pressed" || e.state === "Released")) handler(e as ShortcutEvent);
    }),
};

/** Gives every item of the menu an id, records its action under it, and gives what the shell takes. */
export function nativeItems(menu: Menu, actions: Map<string, () => void>, nextId: () => string): NativeItem[] {
  return menu.map((entry: MenuEntry): NativeItem => {
    switch (entry.kind) {
      case "separator":
        return entry;
      case "submenu":
        return { kind: "submenu", text: entry.text, items: nativeItems(entry.items, actions, nextId) };
      case "item": {
        const id = nextId();
        actions.set(id, entry.action);
        return { kind: "item", id, text: entry.text, enabled: entry.enabled };
      }
      case "check": {
        const id = nextId();
        actions.set(id, entry.action);
        return { kind: "check", id, text: entry.text, checked: entry.checked };
      }
    }
  });
}
