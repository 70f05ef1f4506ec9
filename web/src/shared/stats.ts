// Daily activity statistics: the stored record, its older flat form, the day key, the one-line
// summary of a day, and the live record the pet window counts into and saves every 30 s.

import { formatNumber, STRINGS } from "./strings";

/** A day's counters; further keys a stored record carries are kept as they are. */
export interface DayCounters {
  keys: number;
  activeSeconds: number;
  presentSeconds: number;
  aiDone: number;
  [key: string]: number;
}

export interface StatsRecord {
  day: string;
  today: DayCounters;
  hours: number[];
  days: Record<string, DayCounters>;
}

export type CounterName = "keys" | "activeSeconds" | "presentSeconds" | "aiDone";

const KEEP_DAYS = 30;

export function emptyCounters(): DayCounters {
  return { keys: 0, activeSeconds: 0, presentSeconds: 0, aiDone: 0 };
}

export function emptyStats(day = ""): StatsRecord {
  return { day, today: emptyCounters(), hours: new Array<number>(24).fill(0), days: {} };
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return value !== null && typeof value === "object" && !Array.isArray(value);
}

function numberOr0(value: unknown): number {
  return typeof value === "number" && Number.isFinite(value) ? value : 0;
}

// Plain assignment of "__proto__" would replace the prototype instead of adding a key.
function put(target: object, key: string, value: unknown): void {
  Object.defineProperty(target, key, { value, writable: true, enumerable: true, configurable: true });
}

// The four counters first, in their order, then whatever else the stored object carries.
function overlayCounters(value: unknown): DayCounters {
  const out = emptyCounters();
  if (!isRecord(value)) return out;
  for (const [key, v] of Object.entries(value)) put(out, key, v);
  return out;
}

/** Brings any stored value into the record's shape; nothing is pruned here. */
export function normalizeStats(value: unknown): StatsRecord {
  const v = isRecord(value) ? value : {};
  const day = typeof v.day === "string" ? v.day : "";
  if (typeof v.keys === "number" || typeof v.workSeconds === "number") {
    // The older flat form counted one kind of activity seconds.
    const out = emptyStats(day);
    const work = numberOr0(v.workSeconds);
    out.today = { keys: numberOr0(v.keys), activeSeconds: work, presentSeconds: work, aiDone: numberOr0(v.aiDone) };
    return out;
  }
  const stored = Array.isArray(v.hours) ? (v.hours as unknown[]) : [];
  const hours = Array.from({ length: 24 }, (_, i) => numberOr0(stored[i]));
  const days: Record<string, DayCounters> = {};
  if (isRecord(v.days)) {
    for (const [key, counters] of Object.entries(v.days)) put(days, key, overlayCounters(counters));
  }
  return { day, today: overlayCounters(v.today), hours, days };
}

/** Keeps the 30 greatest day keys; the same object comes back. */
export function pruneDays(days: Record<string, DayCounters>): Record<string, DayCounters> {
  const keys = Object.keys(days).sort();
  for (const key of keys.slice(0, Math.max(0, keys.length - KEEP_DAYS))) delete days[key];
  return days;
}

/** Today's keys, present time and finished agent tasks in one line; empty when all are nothing. */
export function todaySummary(stats: StatsRecord): string {
  const t = stats.today;
  const s = STRINGS;
  const parts: string[] = [];
  const keys = numberOr0(t.keys);
  if (keys > 0) parts.push(s.statKeys(formatNumber(keys)));
  const minutes = Math.floor(numberOr0(t.presentSeconds) / 60 + 0.5);
  if (minutes >= 60) parts.push(s.statHours(Math.floor(minutes / 60), minutes % 60));
  else if (minutes >= 1) parts.push(s.statMinutes(minutes));
  const ai = numberOr0(t.aiDone);
  if (ai > 0) parts.push(s.statAi(ai));
  return parts.join(" · ");
}

function pad2(n: number): string {
  return String(n).padStart(2, "0");
}

/** The local calendar date as "YYYY-MM-DD". */
export function dayKey(date: Date = new Date()): string {
  return `${date.getFullYear()}-${pad2(date.getMonth() + 1)}-${pad2(date.getDate())}`;
}

/** Where saved copies go: the preference store. */
export interface StatsSink {
  set(key: "stats", value: StatsRecord): void;
}

/** The pet window's own record, counted into in memory and stored now and then. */
export class LiveStats {
  record: StatsRecord;
  changed = false;

  constructor(stored?: unknown, private readonly clock: () => Date = () => new Date()) {
    this.record = normalizeStats(stored);
  }

  /** Starts a new day when the local date has moved on, filing the old one. */
  rollDay(): void {
    const today = dayKey(this.clock());
    const r = this.record;
    if (today === r.day) return;
    if (r.day !== "") {
      put(r.days, r.day, r.today);
      pruneDays(r.days);
    }
    r.day = today;
    r.today = emptyCounters();
    r.hours = new Array<number>(24).fill(0);
    this.changed = true;
  }

  countStat(name: CounterName, amount = 1): void {
    this.rollDay();
    const r = this.record;
    r.today[name] = numberOr0(r.today[name]) + amount;
    if (name === "presentSeconds") r.hours[this.clock().getHours()] += amount;
    this.changed = true;
  }

  /** A copy whose parts are copies too, so later counting leaves it alone. */
  snapshot(): StatsRecord {
    const r = this.record;
    const days: Record<string, DayCounters> = {};
    for (const [key, counters] of Object.entries(r.days)) put(days, key, { ...counters });
    return { day: r.day, today: { ...r.today }, hours: [...r.hours], days };
  }

  saveStats(sink: StatsSink): void {
    if (!this.changed) return;
    this.changed = false;
    sink.set("stats", this.snapshot());
  }
}
