// The opener facility: an http or https address in the user's browser.
import { invokeOr } from "../shell-bridge";

export function openUrl(url: string): Promise<void> {
  return invokeOr("plugin:opener|open_url", { url });
}
