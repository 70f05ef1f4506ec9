// The autostart facility: launch at login for the running executable.
import { invokeOr } from "../shell-bridge";

export const isEnabled = (): Promise<boolean> => invokeOr<boolean>("plugin:autostart|is_enabled");
export const enable = (): Promise<void> => invokeOr("plugin:autostart|enable");
export const disable = (): Promise<void> => invokeOr("plugin:autostart|disable");
