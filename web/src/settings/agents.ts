// The agent rows of the AI pane and what a click on a row's button does.
import type { AgentStatus } from "../shared/host";
import { STRINGS } from "../shared/strings";

export interface AgentRowView {
  state: string;
  /** The row is linked: its state shows in the accent colour. */
  on: boolean;
  button: string;
  primary: boolean;
  disabled: boolean;
}

export function agentRowView(row: AgentStatus): AgentRowView {
  const s = STRINGS.s;
  if (row.linked) return { state: s.aiLinked, on: true, button: s.aiUnlink, primary: false, disabled: false };
  return {
    state: row.installed ? s.aiNotLinked : s.aiMissing,
    on: false,
    button: s.aiLink,
    primary: true,
    // A linked agent can always be unlinked; one that is not there cannot be linked.
    disabled: !row.installed,
  };
}

export interface AgentActions {
  /** A two-button dialog; true when the first (OK) button was chosen. */
  ask(title: string, message: string, ok: string, cancel: string): Promise<boolean>;
  link(id: string): Promise<void>;
  unlink(id: string): Promise<void>;
  say(text: string): Promise<void>;
  refresh(): Promise<void>;
}

function errorText(error: unknown): string {
  if (typeof error === "string") return error;
  if (error instanceof Error) return error.message;
  return String(error);
}

/**
 * The host's text with the file it is about in front, unless it names that file already: a JSON
 * reader's "4번째 글자에서 …" or a file error alone does not tell the user which file to fix.
 */
function failureText(text: string, file: string): string {
  const relative = file.startsWith("~/") ? file.slice(2) : file;
  if (!file || text.includes(relative)) return text;
  return `${file}: ${text}`;
}

/** Links or unlinks the row's agent; a cancelled confirmation changes nothing and asks nothing. */
export async function toggleAgent(row: AgentStatus, actions: AgentActions): Promise<void> {
  const s = STRINGS.s;
  try {
    if (row.linked) {
      await actions.unlink(row.id);
      await actions.say(s.aiUnlinkedSay(row.name));
    } else {
      const confirmed = await actions.ask(s.aiAskTitle(row.name), s.aiAskBody(row.file, row.name), s.aiLink, s.cancel);
      if (!confirmed) return;
      await actions.link(row.id);
      // Codex runs new hooks only once the user has trusted them in its own review.
      const said = row.id === "codex" ? `${s.aiLinkedSay(row.name)}. ${s.aiCodexReview}` : s.aiLinkedSay(row.name);
      await actions.say(said);
    }
  } catch (error) {
    await actions.ask(s.aiFailTitle, failureText(errorText(error), row.file), s.ok, s.close).catch(() => false);
  }
  await actions.refresh();
}
