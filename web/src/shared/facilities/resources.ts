// The resources facility: frees a picture, menu or tray icon.
import { invokeOr } from "../shell-bridge";

export const close = (rid: number): Promise<void> => invokeOr("plugin:resources|close", { rid });
