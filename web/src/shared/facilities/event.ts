// The event facility: an event sent to the windows of one label. (Listening is the page bridge's
// own `listen` and `unlisten`.)
import { shell } from "../shell-bridge";

/** Inside the shell only. */
export async function emitTo(label: string, event: string, payload: unknown): Promise<void> {
  await shell().invoke("plugin:event|emit_to", { target: label, event, payload });
}
