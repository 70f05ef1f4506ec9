// The break counter: seconds of continuing activity. Short pauses hold it, a real break resets it.

/** The reminder comes after 50 minutes of activity. */
export const BREAK_AFTER_SECONDS = 3000;
const ACTIVE_BELOW = 60;
const BREAK_ABOVE = 300;

export function nextBreakCount(count: number, idle: number): number {
  if (idle > BREAK_ABOVE) return 0;
  return idle < ACTIVE_BELOW ? count + 1 : count;
}
