// The pet's preferences and activity statistics: one set of named values that survives restarts.
// The pet window's page owns them and is the only writer; the other pages start from the defaults
// and take the copies the pet window sends them.
//
// Inside the shell the values live in the settings store file "prefs.json", which the shell saves
// by itself shortly after changes; in an ordinary browser they live in local storage as one JSON
// text.

import { fireAndForget } from "./fire-and-forget";
import { inShell, openSettingsStore, type SettingsStore } from "./host";
import { emptyStats, type StatsRecord } from "./stats";

export type { DayCounters, StatsRecord } from "./stats";

export interface PrefValues {
  shape: string;
  language: string;
  color: string;
  size: number;
  sound: boolean;
  breakReminder: boolean;
  greetings: boolean;
  weatherCity: string | null;
  typing: boolean;
  shortcuts: boolean;
  wander: boolean;
  play: boolean;
  perch: boolean;
  peekInFullscreen: boolean;
  hidden: boolean;
  welcomed: boolean;
  position: { x: number; y: number } | null;
  lastUpdateCheck: number;
  shown: Record<string, string>;
  stats: StatsRecord;
}

export type PrefKey = keyof PrefValues;

export const STORE_FILE = "prefs.json";
export const LOCAL_KEY = "tovri-prefs";

// Sprite pixel sizes the pet window knows: small, medium, large.
const SIZES: readonly number[] = [2, 3, 4];
const DEFAULT_SIZE = 3;

function deepFreeze<T>(value: T): T {
  if (value !== null && typeof value === "object") {
    for (const member of Object.values(value)) deepFreeze(member);
    Object.freeze(value);
  }
  return value;
}

/** The preference keys in the order `load` reads them, with their defaults. */
export const PREF_DEFAULTS: Readonly<PrefValues> = deepFreeze<PrefValues>({
  shape: "tovri",
  language: "auto",
  color: "mint",
  size: 3,
  sound: true,
  breakReminder: true,
  greetings: true,
  weatherCity: null,
  typing: true,
  shortcuts: true,
  wander: false,
  play: false,
  perch: false,
  peekInFullscreen: true,
  hidden: false,
  welcomed: false,
  position: null,
  lastUpdateCheck: 0,
  shown: {},
  stats: emptyStats(),
});

/** A fresh copy of the defaults whose records are the page's own, not shared with the table. */
export function defaultValues(): PrefValues {
  return structuredClone(PREF_DEFAULTS) as PrefValues;
}

// Plain assignment of "__proto__" would replace the record's prototype instead of adding a key.
function put(target: object, key: string, value: unknown): void {
  Object.defineProperty(target, key, { value, writable: true, enumerable: true, configurable: true });
}

interface LocalStorageLike {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

function localStore(): LocalStorageLike | undefined {
  return (globalThis as { localStorage?: LocalStorageLike }).localStorage;
}

function readLocalText(): string | null {
  try {
    return localStore()?.getItem(LOCAL_KEY) ?? null;
  } catch {
    // Storage can be refused (private modes, file pages); the defaults stand.
    return null;
  }
}

export class Prefs {
  /** The open settings store; none before `load` and always outside the shell. */
  store: SettingsStore | null = null;
  /** Every preference; replace values through `set`, never change one in place. */
  values: PrefValues = defaultValues();

  /** Fills `values` from the store once, before anything reads a preference. */
  async load(): Promise<void> {
    try {
      if (inShell) await this.loadStore();
      else this.loadLocal();
    } finally {
      // Also when the store failed part way: what was read stands, in a shape the pages can use.
      if (!SIZES.includes(this.values.size)) this.values.size = DEFAULT_SIZE;
    }
  }

  private async loadStore(): Promise<void> {
    const store = await openSettingsStore(STORE_FILE);
    this.store = store;
    // Every key asked for at once (the store answers them in the order asked), then taken in the
    // table's order up to the first that fails; keys the table does not know stay unread.
    const keys = Object.keys(PREF_DEFAULTS);
    const answers = keys.map((key) => store.get(key));
    for (const answer of answers) answer.catch(() => {});
    for (const [i, key] of keys.entries()) {
      const { exists, value } = await answers[i];
      if (exists && value !== null && value !== undefined) put(this.values, key, value);
    }
  }

  private loadLocal(): void {
    let stored: unknown;
    try {
      stored = JSON.parse(readLocalText() ?? "{}");
    } catch {
      return;
    }
    if (stored === null || typeof stored !== "object" || Array.isArray(stored)) return;
    for (const [key, value] of Object.entries(stored)) put(this.values, key, value);
  }

  /** Changes one value and has it kept; the write happens later and its outcome is not reported. */
  set<K extends PrefKey>(key: K, value: PrefValues[K]): void;
  set(key: string, value: unknown): void;
  set(key: string, value: unknown): void {
    put(this.values, key, value);
    if (this.store) {
      // The in-memory value stands even when the store cannot take it.
      fireAndForget(this.store.set(key, value));
      return;
    }
    // Inside the shell without its store (the file could not be read), the values live in memory
    // only: local storage is never read back there, and the store file stays the one place.
    if (inShell) return;
    try {
      localStore()?.setItem(LOCAL_KEY, JSON.stringify(this.values));
    } catch {
      // A full or refused storage keeps the page running on its in-memory values.
    }
  }
}
