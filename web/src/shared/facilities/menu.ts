// The menu facility: a native menu made whole from its items, popped up at the pointer.
import { invokeOr } from "../shell-bridge";

export const newMenu = (items: unknown[]): Promise<number> => invokeOr<number>("plugin:menu|new", { items }, 0);
export const popup = (rid: number): Promise<void> => invokeOr("plugin:menu|popup", { rid });
