// The autostart facility: launch at login for the running executable.
import { invokeOr } from "../shell-bridge";

export const isEnabled = (): Promise<boolean> => invokeOr<boolean>("plugin:autostart|is_enabled");
/** `name`: the login entry's name, in the language the user reads. */
export const enable = (name?: string): Promise<void> =>
  invokeOr("plugin:autostart|enable", name === undefined ? {} : { name });
export const disable = (): Promise<void> => invokeOr("plugin:autostart|disable");
