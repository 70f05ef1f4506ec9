// Today's figures and the two activity charts, worked out from a statistics record.
import { formatNumber, STRINGS } from "../shared/strings";
import { dayKey, type DayCounters, type StatsRecord } from "../shared/stats";

export interface Bar {
  /** Height as a share of the tallest bar, whole per cent. */
  percent: number;
  on: boolean;
  title: string;
}

/** Seconds as whole minutes (halves up), in hours and minutes from one hour on. */
export function durationText(seconds: number): string {
  const m = Math.floor(seconds / 60 + 0.5);
  if (m >= 60) return STRINGS.statHours(Math.floor(m / 60), m % 60);
  return STRINGS.statMinutes(m);
}

export function chartBar(value: number, max: number, title: string): Bar {
  return { percent: max === 0 ? 0 : Math.round((value / max) * 100), on: value > 0, title };
}

function bars(values: readonly number[], title: (i: number, value: number) => string): Bar[] {
  const max = Math.max(1, ...values);
  return values.map((v, i) => chartBar(v, max, title(i, v)));
}

function count(value: unknown): number {
  return typeof value === "number" && Number.isFinite(value) ? value : 0;
}

export interface TodayTexts {
  keys: string;
  active: string;
  present: string;
  ai: string;
}

export function todayTexts(stats: StatsRecord): TodayTexts {
  const t: Partial<DayCounters> = stats.today ?? {};
  return {
    keys: STRINGS.statTimes(formatNumber(count(t.keys))),
    active: durationText(count(t.activeSeconds)),
    present: durationText(count(t.presentSeconds)),
    ai: STRINGS.statTimes(formatNumber(count(t.aiDone))),
  };
}

/** One bar per hour of the day, 0 to 23. */
export function hourBars(stats: StatsRecord): Bar[] {
  const values = Array.isArray(stats.hours) ? stats.hours.map(count) : [];
  return bars(values, (hour, v) => `${STRINGS.s.hourLabel(hour)} · ${durationText(v)}`);
}

export function hourAxis(): string[] {
  return [0, 6, 12, 18].map((h) => STRINGS.s.hourLabel(h));
}

export interface DaysChart {
  bars: Bar[];
  /** Left, middle and right labels. */
  axis: [string, string, string];
}

/** The 30 days up to today, oldest first; each bar is that day's time at the desk. */
export function daysChart(stats: StatsRecord, today: Date): DaysChart {
  const keys: string[] = [];
  const values: number[] = [];
  for (let r = 29; r >= 0; r--) {
    const day = new Date(today.getFullYear(), today.getMonth(), today.getDate() - r);
    const key = dayKey(day);
    const counters = key === stats.day ? stats.today : Object.hasOwn(stats.days ?? {}, key) ? stats.days[key] : undefined;
    keys.push(key);
    values.push(count(counters?.presentSeconds));
  }
  const total = values.reduce((a, b) => a + b, 0);
  return {
    bars: bars(values, (i, v) => `${keys[i]} · ${durationText(v)}`),
    axis: [keys[0].slice(5), STRINGS.s.dayTotal(durationText(total)), keys[29].slice(5)],
  };
}
