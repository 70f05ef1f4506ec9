// The dialog facility: a two-button message dialog, modal to the calling window.
import { invokeOr } from "../shell-bridge";

export interface MessageDialog {
  title: string;
  message: string;
  okLabel: string;
  cancelLabel: string;
}

/** True when the first (OK) button was chosen; outside the shell, false. */
export async function message(dialog: MessageDialog): Promise<boolean> {
  return (await invokeOr<unknown>("plugin:dialog|message", { ...dialog }, false)) === true;
}
