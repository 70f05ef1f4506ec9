// The app facility: the running app's version.
import { invokeOr } from "../shell-bridge";

export function appVersion(fallback: string): Promise<string> {
  return invokeOr("plugin:app|version", {}, fallback);
}
