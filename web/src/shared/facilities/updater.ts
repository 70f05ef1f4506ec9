// The updater facility: the offered update, and installing it.
import { invokeOr } from "../shell-bridge";

/** The offered update (`{version, currentVersion, date, body}`), or null; outside the shell, null. */
export const check = <T>(): Promise<T | null> => invokeOr<T | null>("plugin:updater|check", {}, null);
export const downloadAndInstall = (): Promise<void> => invokeOr("plugin:updater|download_and_install");
