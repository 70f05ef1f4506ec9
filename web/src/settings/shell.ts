// The desktop shell's facilities the settings page uses beyond the host commands: the version,
// the window title, launch at login, the two-button message dialog and the URL opener.
import * as autostartFacility from "../shared/facilities/autostart";
import * as dialog from "../shared/facilities/dialog";
import { appVersion as shellAppVersion } from "../shared/facilities/app";
import { openUrl as openInBrowser } from "../shared/facilities/opener";
import { setTitle as setWindowTitle } from "../shared/facilities/window";
import { inShell } from "../shared/host";

export const BROWSER_VERSION = "0.4.0";

export function appVersion(): Promise<string> {
  return shellAppVersion(BROWSER_VERSION);
}

export async function setTitle(title: string): Promise<void> {
  await setWindowTitle(title);
}

function shellOnly(what: string): Promise<never> {
  return Promise.reject(new Error(`${what} exists only inside the desktop shell`));
}

export const autostart = {
  isEnabled: (): Promise<boolean> => (inShell ? autostartFacility.isEnabled() : shellOnly("launch at login")),
  enable: (name: string): Promise<void> =>
    inShell ? autostartFacility.enable(name) : shellOnly("launch at login"),
  disable: (): Promise<void> => (inShell ? autostartFacility.disable() : shellOnly("launch at login")),
};

/**
 * A modal dialog with two labelled buttons; true when the first was chosen. Closing it counts as
 * the second. Outside the shell there is no dialog, so the answer is no.
 */
export async function askDialog(title: string, message: string, okLabel: string, cancelLabel: string): Promise<boolean> {
  return dialog.message({ title, message, okLabel, cancelLabel });
}

export function openUrl(url: string): Promise<void> {
  return openInBrowser(url);
}
