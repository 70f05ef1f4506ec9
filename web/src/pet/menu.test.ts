import { afterEach, describe, expect, it } from "vitest";
import { setLanguage } from "../shared/strings";
import { buildMenu, type Menu, type MenuActions, type MenuState } from "./menu";

/** One line per entry: "-" a separator, "[x]" / "[ ]" a check item, "(off)" a disabled item. */
function outline(menu: Menu, depth = 0): string[] {
  const pad = "  ".repeat(depth);
  return menu.flatMap((e) => {
    switch (e.kind) {
      case "separator":
        return [pad + "-"];
      case "submenu":
        return [pad + e.text + " >", ...outline(e.items, depth + 1)];
      case "check":
        return [pad + (e.checked ? "[x] " : "[ ] ") + e.text];
      case "item":
        return [pad + e.text + (e.enabled ? "" : " (off)")];
    }
  });
}

const base: MenuState = { shape: "tovri", hidden: false, timerRunning: false, update: false, play: false };

function recorder(): { calls: string[]; actions: MenuActions } {
  const calls: string[] = [];
  const rec = (name: string) => (arg?: unknown) => void calls.push(arg === undefined ? name : `${name} ${String(arg)}`);
  return {
    calls,
    actions: {
      focus: rec("focus"),
      stopFocus: rec("stopFocus"),
      shape: rec("shape"),
      toggleHidden: rec("toggleHidden"),
      play: rec("play"),
      settings: rec("settings"),
      update: rec("update"),
      quit: rec("quit"),
    },
  };
}

afterEach(() => void setLanguage("ko"));

describe("buildMenu", () => {
  it("builds the default menu in Korean and in English", () => {
    setLanguage("ko");
    expect(outline(buildMenu(base, recorder().actions))).toEqual([
      "집중 타이머 >",
      "  25분",
      "  50분",
      "  -",
      "  그만하기 (off)",
      "모양 >",
      "  [x] 토브리",
      "  [ ] 강아지",
      "  [ ] 고양이",
      "  [ ] 햄스터",
      "  [ ] 토끼",
      "  [ ] 곰",
      "  [ ] 병아리",
      "[ ] 숨기기",
      "-",
      "설정…",
      "종료",
    ]);
    setLanguage("en");
    expect(outline(buildMenu({ ...base, shape: "cat", hidden: true, timerRunning: true, update: true, play: true }, recorder().actions))).toEqual([
      "Get the new version",
      "-",
      "Focus timer >",
      "  25 min",
      "  50 min",
      "  -",
      "  Stop",
      "Shape >",
      "  [ ] Tovri",
      "  [ ] Dog",
      "  [x] Cat",
      "  [ ] Hamster",
      "  [ ] Rabbit",
      "  [ ] Bear",
      "  [ ] Chick",
      "Play >",
      "  Ladder",
      "  Pick one",
      "  Dice",
      "[x] Hide",
      "-",
      "Settings…",
      "Quit",
    ]);
  });

  it("Korean play tabs and the new-version entry", () => {
    setLanguage("ko");
    const lines = outline(buildMenu({ ...base, update: true, play: true }, recorder().actions));
    expect(lines.slice(0, 2)).toEqual(["새 버전 받기", "-"]);
    expect(lines.slice(lines.indexOf("놀이 >"), lines.indexOf("놀이 >") + 4)).toEqual(["놀이 >", "  사다리타기", "  뽑기", "  주사위"]);
  });

  it("each entry calls its action", () => {
    const { calls, actions } = recorder();
    const run = (menu: Menu): void =>
      menu.forEach((e) => {
        if (e.kind === "submenu") run(e.items);
        else if (e.kind !== "separator") e.action();
      });
    run(buildMenu({ ...base, update: true, play: true }, actions));
    expect(calls).toEqual([
      "update",
      "focus 25",
      "focus 50",
      "stopFocus",
      ...["tovri", "dog", "cat", "hamster", "rabbit", "bear", "chick"].map((id) => `shape ${id}`),
      "play ladder",
      "play draw",
      "play dice",
      "toggleHidden",
      "settings",
      "quit",
    ]);
  });
});
