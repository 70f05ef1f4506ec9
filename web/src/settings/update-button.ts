// What the side bar's update note and button show for each updater status.
import { STRINGS } from "../shared/strings";

export type UpdateAction = "check-update" | "install-update";

export interface UpdateState {
  status: string;
  next: string | null;
}

export interface UpdateView {
  note: string;
  /** The note is about a new version: shown bold. */
  noteNew: boolean;
  label: string;
  primary: boolean;
  enabled: boolean;
  /** What a click sends; null while the button is disabled. */
  action: UpdateAction | null;
}

/** The view of one updater status in the current language; an unknown status shows as idle. */
export function updateView(state: UpdateState): UpdateView {
  const s = STRINGS.s;
  const plain = (note: string): UpdateView => ({
    note,
    noteNew: false,
    label: s.checkUpdate,
    primary: false,
    enabled: true,
    action: "check-update",
  });
  switch (state.status) {
    case "checking":
      return { ...plain(s.checking), enabled: false, action: null };
    case "latest":
      return plain(s.latest);
    case "available":
      return {
        note: s.newVersion(state.next ?? ""),
        noteNew: true,
        label: s.update,
        primary: true,
        enabled: true,
        action: "install-update",
      };
    case "downloading":
      return { note: STRINGS.updateDownloading, noteNew: false, label: s.update, primary: true, enabled: false, action: null };
    case "needs-download":
      return { note: STRINGS.updateByHand, noteNew: false, label: s.update, primary: true, enabled: true, action: "check-update" };
    case "failed-check":
      return plain(STRINGS.updateCheckFailed);
    case "failed-install":
      return { note: STRINGS.updateFailed, noteNew: false, label: s.retry, primary: true, enabled: true, action: "install-update" };
    default:
      return plain("");
  }
}
