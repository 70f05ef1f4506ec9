// The global-shortcut facility: accelerators grabbed on the desktop for the calling window.
import { invokeOr } from "../shell-bridge";

export const register = (accelerator: string): Promise<void> =>
  invokeOr("plugin:global-shortcut|register", { shortcuts: [accelerator] });
export const unregisterAll = (): Promise<void> => invokeOr("plugin:global-shortcut|unregister_all");
