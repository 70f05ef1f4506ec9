// The shell's native surfaces as the pet page calls them: pictures, menus, the tray, global
// shortcuts. Menus and pictures live in the shell as resources named by number; a menu's items
// call back through the `menu-event` event, global shortcuts through `global-shortcut`.

import { invokeOr, listenPayload } from "../shared/host";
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
  newTray(options: { id: string; icon: number; iconAsTemplate: boolean; menu: number; tooltip: string; showMenuOnLeftClick: boolean }): Promise<number>;
  setTrayIcon(tray: number, icon: number): Promise<void>;
  setTrayTemplate(tray: number, asTemplate: boolean): Promise<void>;
  setTrayMenu(tray: number, menu: number): Promise<void>;
  registerShortcut(accelerator: string): Promise<void>;
  unregisterAllShortcuts(): Promise<void>;
  onMenuEvent(handler: (itemId: string) => void): Promise<unknown>;
  onShortcut(handler: (e: ShortcutEvent) => void): Promise<unknown>;
}

export const shellSurfaces: Surfaces = {
  newImage: (p) => invokeOr<number>("plugin:image|new", { rgba: Array.from(p.rgba), width: p.width, height: p.height }, 0),
  newMenu: (items) => invokeOr<number>("plugin:menu|new", { items }, 0),
  popup: (rid) => invokeOr("plugin:menu|popup", { rid }),
  close: (rid) => invokeOr("plugin:resources|close", { rid }),
  newTray: (o) => invokeOr<number>("plugin:tray|new", o, 0),
  setTrayIcon: (rid, icon) => invokeOr("plugin:tray|set_icon", { rid, icon }),
  setTrayTemplate: (rid, asTemplate) => invokeOr("plugin:tray|set_icon_as_template", { rid, asTemplate }),
  setTrayMenu: (rid, menu) => invokeOr("plugin:tray|set_menu", { rid, menu }),
  registerShortcut: (accelerator) => invokeOr("plugin:global-shortcut|register", { shortcuts: [accelerator] }),
  unregisterAllShortcuts: () => invokeOr("plugin:global-shortcut|unregister_all"),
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
