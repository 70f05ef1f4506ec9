// The text areas' texts in the web view's own storage; a storage that fails keeps nothing and
// stops nothing.

export interface TextStore {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

/** The page's storage, or null when the web view refuses it. */
export function pageStorage(): TextStore | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

export function readStored(store: TextStore | null, key: string): string {
  try {
    return store?.getItem(key) ?? "";
  } catch {
    return "";
  }
}

export function writeStored(store: TextStore | null, key: string, text: string): void {
  try {
    store?.setItem(key, text);
  } catch {
    // Full or refused: the edit stays on the page only.
  }
}
