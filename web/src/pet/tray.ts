// The tray icon, the pet's native menus and the global shortcuts, inside the desktop shell.
// Menus are built anew for every change and every right click; the shell's copy of a menu is
// released once a newer one has taken its place.

import { fireAndForget } from "../shared/fire-and-forget";
import { STRINGS } from "../shared/strings";
import { setPref } from "./control";
import type { Tray } from "./features";
import { buildMenu, type Menu } from "./menu";
import type { Pet } from "./pet";
import { nativeItems, type Surfaces } from "./surfaces";
import { trayIconImage, type TrayPicture } from "./tray-icon";

export const TRAY_ID = "tovri";
export const SHORTCUT_HIDE = "CommandOrControl+Alt+P";
export const SHORTCUT_FOCUS = "CommandOrControl+Alt+F";

/** The shell's menus this page made, and the actions of their items. */
class MenuResources {
  private readonly actions = new Map<string, () => void>();
  private readonly items = new Map<number, string[]>();
  private nextItem = 1;
  private listening: Promise<unknown> | null = null;

  constructor(private readonly surfaces: Surfaces) {}

  async make(menu: Menu): Promise<number> {
    this.listening ??= this.surfaces.onMenuEvent((id) => this.actions.get(id)?.());
    await this.listening;
    const actions = new Map<string, () => void>();
    const rid = await this.surfaces.newMenu(nativeItems(menu, actions, () => String(this.nextItem++)));
    for (const [id, action] of actions) this.actions.set(id, action);
    this.items.set(rid, [...actions.keys()]);
    return rid;
  }

  /** Forgets the menu's actions and frees the shell's copy. */
  async release(rid: number): Promise<void> {
    for (const id of this.items.get(rid) ?? []) this.actions.delete(id);
    this.items.delete(rid);
    await this.surfaces.close(rid);
  }
}

/** The process's one tray icon; none before `show` and outside the shell. */
export class TrayHolder {
  private tray: number | null = null;
  private menu: number | null = null;
  // Changes reach the shell one after another, in the order they were asked for.
  private queue: Promise<void> = Promise.resolve();

  constructor(
    private readonly surfaces: Surfaces,
    private readonly menus: MenuResources,
    private readonly inShell: boolean,
  ) {}

  get exists(): boolean {
    return this.tray !== null;
  }

  show(picture: TrayPicture, menu: Menu): Promise<void> {
    if (!this.inShell) return Promise.resolve();
    return this.enqueue(async () => {
      if (this.tray !== null) return;
      const s = this.surfaces;
      const icon = await s.newImage(picture);
      const rid = await this.menus.make(menu);
      this.tray = await s.newTray({ id: TRAY_ID, icon, iconAsTemplate: picture.template, menu: rid, tooltip: STRINGS.appName, showMenuOnLeftClick: true });
      this.menu = rid;
      await s.close(icon);
    });
  }

  update(picture: TrayPicture | null, menu: Menu | null): Promise<void> {
    return this.enqueue(async () => {
      const tray = this.tray;
      if (tray === null) return;
      const s = this.surfaces;
      if (picture) {
        const icon = await s.newImage(picture);
        await s.setTrayIcon(tray, icon);
        await s.setTrayTemplate(tray, picture.template);
        await s.close(icon);
      }
      if (menu) {
        const rid = await this.menus.make(menu);
        await s.setTrayMenu(tray, rid);
        const old = this.menu;
        this.menu = rid;
        if (old !== null) await this.menus.release(old);
      }
    });
  }

  private enqueue(work: () => Promise<void>): Promise<void> {
    const run = this.queue.then(work);
    this.queue = run.catch(() => {});
    return run;
  }
}

interface ShortcutState {
  ok: boolean;
  handlers: Map<string, () => void>;
  listening: Promise<unknown> | null;
}

/** Registers both global shortcuts anew; the flag says whether both are. */
export async function registerShortcuts(pet: Pet, surfaces: Surfaces, state: ShortcutState): Promise<void> {
  if (!pet.inShell) return;
  state.ok = false;
  state.handlers.clear();
  try {
    state.listening ??= surfaces.onShortcut((e) => {
      if (e.state === "Pressed") state.handlers.get(e.shortcut)?.();
    });
    await state.listening;
    await surfaces.unregisterAllShortcuts();
    if (!pet.prefs.values.shortcuts) return;
    state.handlers.set(SHORTCUT_HIDE, () => setPref(pet, "hidden", !pet.prefs.values.hidden));
    await surfaces.registerShortcut(SHORTCUT_HIDE);
    state.handlers.set(SHORTCUT_FOCUS, () => {
      const t = pet.timekeeping;
      if (t.timerRunning()) t.stopFocus();
      else t.focus(25);
    });
    await surfaces.registerShortcut(SHORTCUT_FOCUS);
    state.ok = true;
  } catch {
    // Taken by another program or refused: the flag stays false and the settings page says so.
  }
  await pet.emit("settings", "shortcuts-ok", state.ok);
}

/** The pet's tray, menus and shortcuts through the shell's surfaces. */
export function shellTray(pet: Pet, surfaces: Surfaces): Tray {
  const menus = new MenuResources(surfaces);
  const holder = new TrayHolder(surfaces, menus, pet.inShell);
  const shortcuts: ShortcutState = { ok: false, handlers: new Map(), listening: null };
  let popped: number | null = null;
  return {
    buildMenu,
    trayIconImage,
    // A desktop without a tray leaves the pet without one; the start goes on.
    create: (icon, menu) => holder.show(icon, menu).catch(() => {}),
    update: (menu, icon) => fireAndForget(holder.update(icon ?? null, menu)),
    popup: (menu) =>
      fireAndForget(
        (async () => {
          const rid = await menus.make(menu);
          const old = popped;
          popped = rid;
          if (old !== null) await menus.release(old);
          await surfaces.popup(rid);
        })(),
      ),
    registerShortcuts: () => registerShortcuts(pet, surfaces, shortcuts),
    shortcutsOk: () => shortcuts.ok,
  };
}
