// The tray facility: the tray icon with its picture, menu and tooltip.
import { invokeOr } from "../shell-bridge";

/** The arguments of `new`, as every caller writes them (the shell itself reads `id`, `icon`, `menu`, `tooltip`). */
export interface NewTray {
  id: string;
  icon: number;
  iconAsTemplate: boolean;
  menu: number;
  tooltip: string;
  showMenuOnLeftClick: boolean;
}

export const newTray = (tray: NewTray): Promise<number> => invokeOr<number>("plugin:tray|new", { ...tray }, 0);
export const setIcon = (rid: number, icon: number): Promise<void> => invokeOr("plugin:tray|set_icon", { rid, icon });
export const setIconAsTemplate = (rid: number, asTemplate: boolean): Promise<void> =>
  invokeOr("plugin:tray|set_icon_as_template", { rid, asTemplate });
export const setMenu = (rid: number, menu: number): Promise<void> => invokeOr("plugin:tray|set_menu", { rid, menu });
