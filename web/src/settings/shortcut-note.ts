// The note under the shortcuts switch: the two global shortcuts, or a warning that they are taken.
import { STRINGS } from "../shared/strings";

export interface ShortcutNote {
  text: string;
  warn: boolean;
}

export function shortcutNote(platform: string, shortcutsOn: boolean, shortcutsOk: boolean): ShortcutNote {
  if (shortcutsOn && !shortcutsOk) return { text: STRINGS.s.shortcutsTaken, warn: true };
  const prefix = platform === "macos" ? "⌥⌘" : "Ctrl+Alt+";
  return { text: `${prefix}P ${STRINGS.s.shortcutHide} · ${prefix}F ${STRINGS.s.shortcutFocus}`, warn: false };
}
