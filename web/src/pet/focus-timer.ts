// The focus timer: a focus phase, then a rest phase, then nothing. Held in memory only.

export interface FocusTimer {
  phase: "focus" | "rest";
  /** Length of the current phase in whole minutes. */
  minutes: number;
  /** Wall-clock end of the current phase, ms since the epoch. */
  end: number;
}

const MINUTE_MS = 60_000;
// A long focus earns a longer rest.
const LONG_FOCUS_MINUTES = 50;

export function focusPhase(minutes: number, now: number): FocusTimer {
  return { phase: "focus", minutes, end: now + minutes * MINUTE_MS };
}

/** The rest that follows a focus phase of that length, starting now. */
export function restPhase(focusMinutes: number, now: number): FocusTimer {
  const minutes = focusMinutes >= LONG_FOCUS_MINUTES ? 10 : 5;
  return { phase: "rest", minutes, end: now + minutes * MINUTE_MS };
}

/** The remaining time as "m:ss", rounded up to the second; 0:00 once it has passed. */
export function timerClock(ms: number): string {
  const s = Math.max(0, Math.ceil(ms / 1000));
  return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, "0")}`;
}
