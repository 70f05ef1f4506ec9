// The pet's reactions to the coding agents' hook events.

import { shownText } from "../shared/shown-text";
import { STRINGS } from "../shared/strings";
import type { Pet } from "./pet";
import { drawFrame } from "./window";

export const AGENT_LABELS: Readonly<Record<string, string>> = Object.freeze({ claude: "Claude", codex: "Codex" });

const CAPTION_TITLE_LIMIT = 18;

/** The hook message as the host raises it, without its token. */
export interface AgentMessage {
  agent: string;
  signal: string;
  session: string;
  title: string | null;
  project: string | null;
  detail: string | null;
  /** How often the host saw this reaction in a row, folded into one message (at least 1). */
  times: number;
}

/** Trimmed, and cut to the limit in code points with "…" as the last one. */
export function shortTitle(text: string, limit: number): string {
  const points = Array.from(text.trim());
  if (points.length <= limit) return points.join("");
  return points.slice(0, Math.max(0, limit - 1)).join("") + "…";
}

const ERROR_KEYS: Readonly<Record<string, keyof typeof STRINGS.aiError>> = Object.freeze({
  rate_limit: "rateLimit",
  overloaded: "overloaded",
  server_error: "overloaded",
  authentication_failed: "auth",
  oauth_org_not_allowed: "auth",
  cloud_credential_error: "auth",
  billing_error: "billing",
  account_on_hold: "billing",
  max_output_tokens: "tooLong",
});

export function errorText(detail: string | null): string {
  const key = detail !== null && Object.prototype.hasOwnProperty.call(ERROR_KEYS, detail) ? ERROR_KEYS[detail] : "other";
  return STRINGS.aiError[key];
}

function text(value: unknown): string {
  return typeof value === "string" ? value : "";
}

/** Reads the payload as a message; missing or mistyped fields become empty. */
export function readAgentMessage(payload: unknown): AgentMessage {
  const p = (payload !== null && typeof payload === "object" ? payload : {}) as Record<string, unknown>;
  const orNull = (v: unknown) => (typeof v === "string" ? v : null);
  return {
    agent: text(p.agent),
    signal: text(p.signal),
    session: text(p.session),
    title: orNull(p.title),
    project: orNull(p.project),
    detail: orNull(p.detail),
    times: typeof p.times === "number" && Number.isSafeInteger(p.times) && p.times > 1 ? p.times : 1,
  };
}

export function workKey(m: AgentMessage): string {
  return m.agent + ":" + m.session;
}

export function agentCaption(m: AgentMessage): string {
  const label = Object.prototype.hasOwnProperty.call(AGENT_LABELS, m.agent) ? AGENT_LABELS[m.agent] : shownText(m.agent);
  const title = m.title === null ? "" : shownText(m.title);
  const project = m.project === null ? "" : shownText(m.project);
  const subject = title ? title : project ? project : null;
  return subject === null ? label : label + " · " + shortTitle(subject, CAPTION_TITLE_LIMIT);
}

export function onAgent(pet: Pet, payload: unknown): void {
  const m = readAgentMessage(payload);
  const e = pet.engine;
  const key = workKey(m);
  const caption = agentCaption(m);
  switch (m.signal) {
    case "start":
      e.workStarted(key);
      break;
    case "done":
      e.workEnded(key);
      pet.stats.countStat("aiDone", m.times);
      e.celebrate(STRINGS.aiDone, { caption });
      break;
    case "ask":
      e.workEnded(key);
      e.attention(STRINGS.aiAsk, { caption });
      break;
    case "choose":
      e.attention(STRINGS.aiChoose, { caption });
      break;
    case "permission":
      e.attention(STRINGS.aiPermission, { caption });
      break;
    case "error":
      e.workEnded(key);
      e.worry(errorText(m.detail), caption);
      break;
    case "stopped":
      e.workEnded(key);
      break;
  }
  drawFrame(pet);
}
