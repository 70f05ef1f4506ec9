// The desktop shell's facilities the settings page uses beyond the host commands: the version,
// the window title, launch at login, the two-button message dialog and the URL opener.
import { inShell, invokeOr } from "../shared/host";

export const BROWSER_VERSION = "0.4.0";

export function appVersion(): Promise<string> {
  return invokeOr("plugin:app|version", {}, BROWSER_VERSION);
}

export async function setTitle(title: string): Promise<void> {
  if (inShell) await invokeOr("plugin:window|set_title", { title });
}

function shellOnly(what: string): Promise<never> {
  return Promise.reject(new Error(`${what} exists only inside the desktop shell`));
}

export const autostart = {
  isEnabled: (): Promise<boolean> => (inShell ? invokeOr<boolean>("plugin:autostart|is_enabled") : shellOnly("launch at login")),
  enable: (): Promise<void> => (inShell ? invokeOr("plugin:autostart|enable") : shellOnly("launch at login")),
  disable: (): Promise<void> => (inShell ? invokeOr("plugin:autostart|disable") : shellOnly("launch at login")),
};

/**
 * A modal dialog with two labelled buttons; true when the first was chosen. Closing it counts as
 * the second. Outside the shell there is no dialog, so the answer is no.
 */
export async function askDialog(title: string, message: string, okLabel: string, cancelLabel: string): Promise<boolean> {
  const answer = await invokeOr<unknown>("plugin:dialog|message", { title, message, okLabel, cancelLabel }, false);
  return answer === true;
}

export function openUrl(url: string): Promise<void> {
  return invokeOr("plugin:opener|open_url", { url });
}
