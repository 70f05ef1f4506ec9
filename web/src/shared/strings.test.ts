import { afterEach, describe, expect, it, vi } from "vitest";
import {
  STRINGS_EN,
  STRINGS_KO,
  applyTexts,
  formatNumber,
  setLanguage,
  siteUrl,
  SITE_BASE,
  type TextElementLike,
  type TextRootLike,
} from "./strings";
import * as strings from "./strings";

type Leaf = { path: string; kind: string; arity: number };

function leaves(table: object, prefix = ""): Leaf[] {
  const out: Leaf[] = [];
  for (const [key, value] of Object.entries(table)) {
    const path = prefix + key;
    if (Array.isArray(value)) out.push({ path, kind: "list", arity: value.length });
    else if (typeof value === "function") out.push({ path, kind: "function", arity: value.length });
    else if (typeof value === "string") out.push({ path, kind: "text", arity: 0 });
    else if (value && typeof value === "object") out.push(...leaves(value, path + "."));
    else out.push({ path, kind: typeof value, arity: 0 });
  }
  return out;
}

function leafValue(table: object, path: string): unknown {
  return path.split(".").reduce<unknown>((node, part) => (node as Record<string, unknown>)[part], table);
}

afterEach(() => {
  vi.unstubAllGlobals();
  setLanguage("ko");
});

describe("string tables", () => {
  it("hold the same 175 leaves, in the same order and of the same kind, in both languages", () => {
    const ko = leaves(STRINGS_KO);
    expect(leaves(STRINGS_EN)).toEqual(ko);
    expect(ko).toHaveLength(175);
    expect(ko.filter((l) => l.kind === "list")).toEqual([{ path: "reminders", kind: "list", arity: 2 }]);
    expect(ko.every((l) => ["text", "function", "list"].includes(l.kind))).toBe(true);
  });

  it("give every text function a whole text built from its arguments", () => {
    for (const table of [STRINGS_KO, STRINGS_EN]) {
      for (const leaf of leaves(table).filter((l) => l.kind === "function")) {
        const fn = leafValue(table, leaf.path) as (...args: unknown[]) => string;
        const args = leaf.arity === 1 ? [7] : ["A1", "B2"];
        const text = fn(...args);
        expect(text, leaf.path).not.toMatch(/undefined|\$\{/);
        for (const arg of args) expect(text, leaf.path).toContain(String(arg));
      }
    }
  });

  it.each([
    ["menuMinutes", [25], "25분", "25 min"],
    ["focusStart", [25], "25분 집중해요", "Focusing for 25 minutes"],
    ["focusDone", [5], "집중 끝났어요. 5분 쉬어요", "Focus time is over. Take 5 minutes"],
    ["statKeys", ["1,234"], "친 키 1,234번", "1,234 keys"],
    ["statHours", [2, 5], "2시간 5분", "2 h 5 min"],
    ["statAi", [0], "AI 작업 0번", "0 AI tasks"],
    ["statAi", [1], "AI 작업 1번", "1 AI task"],
    ["statAi", [2], "AI 작업 2번", "2 AI tasks"],
    ["statTimes", ["3"], "3번", "3"],
    ["s.hourLabel", [9], "9시", "9:00"],
    ["s.dayTotal", ["1 h 2 min"], "합계 1 h 2 min", "Total 1 h 2 min"],
    ["s.aiAskTitle", ["Codex"], "Codex와 연결할까요?", "Connect to Codex?"],
    ["s.aiUnlinkedSay", ["Codex"], "Codex 연결을 끊었어요", "Disconnected from Codex"],
    ["play.match", ["Ann", "Coffee"], "Ann → Coffee", "Ann → Coffee"],
    ["play.picked", ["Pizza"], "Pizza 나왔어요", "Pizza"],
    [
      "s.aiAskBody",
      ["~/.codex/hooks.json", "Codex"],
      "~/.codex/hooks.json 에 hook을 추가해요. 고치기 전 파일은 옆에 백업으로 남겨요.\n\n이미 열려 있는 Codex 창은 다시 열어야 적용될 수 있어요.",
      "This adds a hook to ~/.codex/hooks.json. The original file is kept next to it as a backup.\n\nA Codex window that is already open may need to be reopened.",
    ],
  ] as const)("%s(%j) reads the same as written in both languages", (path, args, ko, en) => {
    const call = (table: object) => (leafValue(table, path) as (...a: readonly unknown[]) => string)(...args);
    expect(call(STRINGS_KO)).toBe(ko);
    expect(call(STRINGS_EN)).toBe(en);
  });

  it("write texts of several lines with line breaks, the empty line included", () => {
    expect(STRINGS_KO.keyPermBody.split("\n")).toHaveLength(4);
    expect(STRINGS_EN.keyPermBody.split("\n")[2]).toBe("");
    expect(STRINGS_EN.play.prizesHint).toBe("Coffee\nNothing\nNothing\nDishes");
    expect(STRINGS_KO.reminders).toEqual(["일어나서 스트레칭해요", "물 한 잔 마셔요"]);
  });
});

describe("language", () => {
  it("starts Korean before any choice", async () => {
    vi.resetModules();
    const fresh = await import("./strings");
    expect(fresh.currentLanguage).toBe("ko");
    expect(fresh.STRINGS).toBe(fresh.STRINGS_KO);
  });

  it.each([
    ["auto", "ko-KR", "ko"],
    ["auto", "KO", "ko"],
    ["auto", "en-GB", "en"],
    ["auto", "ja-JP", "en"],
    ["auto", undefined, "en"],
    ["ko", "en-US", "ko"],
    ["en", "ko-KR", "en"],
    ["fr", "ko-KR", "fr"],
  ])("preference %s on a system saying %s gives %s", (preference, tag, code) => {
    const root = { lang: "" };
    vi.stubGlobal("navigator", tag === undefined ? {} : { language: tag });
    vi.stubGlobal("document", { documentElement: root });
    expect(setLanguage(preference)).toBe(code);
    expect(strings.currentLanguage).toBe(code);
    expect(strings.STRINGS).toBe(code === "ko" ? STRINGS_KO : STRINGS_EN);
    expect(root.lang).toBe(code);
  });

  it("answers English for auto where there is no navigator at all", () => {
    vi.stubGlobal("navigator", undefined);
    expect(setLanguage("auto")).toBe("en");
  });

  it.each([
    ["ko", undefined, "/"],
    ["ko", "/privacy", "/privacy"],
    ["en", undefined, "/en"],
    ["en", "/privacy", "/en/privacy"],
    ["en", "/tovri", "/en/tovri"],
  ])("siteUrl in %s of %s ends in %s", (lang, path, tail) => {
    setLanguage(lang);
    expect(siteUrl(path)).toBe(SITE_BASE + tail);
    expect(SITE_BASE).toMatch(/^https:\/\/[^/]+[^/]$/);
  });

  it.each(["ko", "en"])("formats counts with grouped digits in %s", (lang) => {
    setLanguage(lang);
    expect(formatNumber(1234567)).toBe("1,234,567");
    expect(formatNumber(0)).toBe("0");
    expect(formatNumber(1.23456)).toBe("1.235");
  });
});

// A stand-in for the few DOM features the text writer uses.
class FakeText {
  nodeType = 3;
  constructor(public nodeValue: string | null) {}
}
class FakeElement implements TextElementLike {
  nodeType = 1;
  nodeValue = null;
  childNodes: (FakeText | FakeElement)[];
  constructor(
    private attrs: Record<string, string>,
    children: (string | FakeElement)[] = [],
  ) {
    this.childNodes = children.map((c) => (typeof c === "string" ? new FakeText(c) : c));
  }
  get childElementCount() {
    return this.childNodes.filter((c) => c instanceof FakeElement).length;
  }
  get firstChild() {
    return this.childNodes[0] ?? null;
  }
  get textContent(): string {
    return this.childNodes.map((c) => (c instanceof FakeText ? c.nodeValue : c.textContent)).join("");
  }
  set textContent(text: string | null) {
    this.childNodes = [new FakeText(text ?? "")];
  }
  getAttribute(name: string) {
    return this.attrs[name] ?? null;
  }
  querySelectorAll(selector: string): FakeElement[] {
    expect(selector).toBe("[data-t]");
    const out: FakeElement[] = [];
    for (const c of this.childNodes) {
      if (!(c instanceof FakeElement)) continue;
      if (c.getAttribute("data-t") !== null) out.push(c);
      out.push(...c.querySelectorAll(selector));
    }
    return out;
  }
}

describe("applyTexts", () => {
  it("writes leaf texts, keeps nested notes and leaves unknown keys, groups, functions and lists alone", () => {
    const note = new FakeElement({ "data-t": "s.wanderNote" }, ["가끔"]);
    const label = new FakeElement({ "data-t": "s.wander" }, ["혼자 ", note]);
    const title = new FakeElement({ "data-t": "settingsTitle" }, ["토브리 설정"]);
    const inner = new FakeElement({ "data-t": "s.nav.look" }, [new FakeElement({}, ["icon"]), "모양"]);
    const untouched = ["s.nav", "s.version", "reminders", "s.nope", "appName.x", "", "constructor"].map(
      (key) => new FakeElement({ "data-t": key }, ["그대로"]),
    );
    const root = new FakeElement({}, [title, new FakeElement({}, [label]), inner, ...untouched]);

    setLanguage("en");
    applyTexts(root as TextRootLike);

    expect(title.textContent).toBe("Tovri Settings");
    expect(label.childNodes[0]).toMatchObject({ nodeValue: "Wander on its own" });
    expect(label.childNodes[1]).toBe(note);
    expect(note.textContent).toBe("walks along the bottom and climbs a rope now and then");
    expect(inner.childNodes).toEqual([new FakeText("Look")]);
    for (const el of untouched) expect(el.textContent).toBe("그대로");
  });

  it("uses the page's document when no root is given, and does nothing without one", () => {
    const el = new FakeElement({ "data-t": "appName" }, ["?"]);
    vi.stubGlobal("document", new FakeElement({}, [el]));
    applyTexts();
    expect(el.textContent).toBe("토브리");
    vi.stubGlobal("document", undefined);
    expect(() => applyTexts()).not.toThrow();
  });
});
