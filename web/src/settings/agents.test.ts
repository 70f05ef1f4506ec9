import { afterEach, describe, expect, it } from "vitest";
import type { AgentStatus } from "../shared/host";
import { setLanguage } from "../shared/strings";
import { agentRowView, toggleAgent, type AgentActions } from "./agents";

afterEach(() => setLanguage("ko"));

const row = (over: Partial<AgentStatus> = {}): AgentStatus => ({
  id: "claude",
  name: "Claude Code",
  installed: true,
  linked: false,
  file: "~/.claude/settings.json",
  ...over,
});

function recorder(answers: { confirm?: boolean; fail?: string } = {}) {
  const log: string[] = [];
  const actions: AgentActions = {
    ask: async (title, message, ok, cancel) => {
      log.push(`ask ${title} | ${message} | ${ok} | ${cancel}`);
      return answers.confirm ?? true;
    },
    link: async (id) => {
      log.push(`link ${id}`);
      if (answers.fail) throw answers.fail;
    },
    unlink: async (id) => {
      log.push(`unlink ${id}`);
      if (answers.fail) throw answers.fail;
    },
    say: async (text) => void log.push(`say ${text}`),
    refresh: async () => void log.push("refresh"),
  };
  return { log, actions };
}

describe("agentRowView", () => {
  it("shows the state and the button for each combination", () => {
    setLanguage("ko");
    expect(agentRowView(row())).toEqual({ state: "연결 안 됨", on: false, button: "연결", primary: true, disabled: false });
    expect(agentRowView(row({ installed: false }))).toMatchObject({ state: "설치되지 않음", disabled: true });
    // A linked agent whose folder is gone can still be unlinked.
    expect(agentRowView(row({ installed: false, linked: true }))).toEqual({
      state: "연결됨",
      on: true,
      button: "연결 끊기",
      primary: false,
      disabled: false,
    });
  });
});

describe("toggleAgent", () => {
  it("asks first, links and says so, then refreshes", async () => {
    setLanguage("en");
    const { log, actions } = recorder();
    await toggleAgent(row(), actions);
    expect(log[0]).toMatch(/^ask Connect to Claude Code\? \| This adds a hook to ~\/.claude\/settings.json\..* \| Connect \| Cancel$/s);
    expect(log.slice(1)).toEqual(["link claude", "say Connected to Claude Code", "refresh"]);
  });

  it("tells the user that Codex will ask to review the hooks", async () => {
    const { log, actions } = recorder();
    await toggleAgent(row({ id: "codex", name: "Codex", file: "~/.codex/hooks.json" }), actions);
    expect(log).toContain("say Codex와 연결했어요. 다음에 Codex를 켜면 hook을 검토할지 물어봐요");
  });

  it("does nothing at all when the confirmation is cancelled", async () => {
    const { log, actions } = recorder({ confirm: false });
    await toggleAgent(row(), actions);
    expect(log).toHaveLength(1);
  });

  it("unlinks a linked agent without asking", async () => {
    const { log, actions } = recorder();
    await toggleAgent(row({ linked: true }), actions);
    expect(log).toEqual(["unlink claude", "say Claude Code 연결을 끊었어요", "refresh"]);
  });

  it.each([
    ["a JSON error gets the file in front", "4번째 글자에서 '\"' 를 기대했다", "~/.claude/settings.json: 4번째 글자에서 '\"' 를 기대했다"],
    ["a file error too", "Permission denied (os error 13)", "~/.claude/settings.json: Permission denied (os error 13)"],
    ["a text that names the file stays as it is", ".claude/settings.json 이 객체가 아니다", ".claude/settings.json 이 객체가 아니다"],
  ])("shows the host's error text, %s, and refreshes afterwards", async (_name, error, shown) => {
    for (const linked of [false, true]) {
      const { log, actions } = recorder({ fail: error });
      await toggleAgent(row({ linked }), actions);
      expect(log.slice(-2)).toEqual([`ask 바꾸지 못했어요 | ${shown} | 확인 | 닫기`, "refresh"]);
      expect(log.some((l) => l.startsWith("say"))).toBe(false);
    }
  });
});
