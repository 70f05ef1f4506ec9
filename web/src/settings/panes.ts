// The six panes and which one the page opens on.
export const PANES = ["look", "move", "notice", "ai", "today", "general"] as const;
export type PaneId = (typeof PANES)[number];

export const PANE_KEY = "settings.pane";

export interface PaneStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

export function isPane(value: unknown): value is PaneId {
  return typeof value === "string" && (PANES as readonly string[]).includes(value);
}

/** The stored pane when it is one; `look` otherwise, also when the storage fails. */
export function initialPane(storage: () => PaneStorage | null): PaneId {
  try {
    const stored = storage()?.getItem(PANE_KEY);
    return isPane(stored) ? stored : "look";
  } catch {
    return "look";
  }
}

export function rememberPane(storage: () => PaneStorage | null, id: PaneId): void {
  try {
    storage()?.setItem(PANE_KEY, id);
  } catch {
    // The pane is then not remembered.
  }
}
