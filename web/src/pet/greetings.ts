// The greeting of the time of day, by the local clock.

import { STRINGS } from "../shared/strings";

export type GreetingId = "morning" | "lunch" | "evening" | "late" | "night";

export interface Greeting {
  id: GreetingId;
  text: string;
}

const MONDAY = 1;
const FRIDAY = 5;

export function greetingFor(date: Date): Greeting | null {
  const m = date.getHours() * 60 + date.getMinutes();
  const day = date.getDay();
  const g = STRINGS.greet;
  if (m >= 300 && m < 630) return { id: "morning", text: day === MONDAY ? g.monday : g.morning };
  if (m >= 700 && m < 810) return { id: "lunch", text: g.lunch };
  if (m >= 1080 && m < 1260) return { id: "evening", text: day === FRIDAY ? g.friday : g.evening };
  if (m >= 1350) return { id: "late", text: g.late };
  if (m < 240) return { id: "night", text: g.night };
  return null;
}
