import { afterEach, describe, expect, it } from "vitest";
import { setLanguage } from "../shared/strings";
import { shortcutNote } from "./shortcut-note";

afterEach(() => setLanguage("ko"));

describe("shortcutNote", () => {
  it("names both shortcuts with the platform's prefix in either language", () => {
    setLanguage("ko");
    expect(shortcutNote("windows", true, true)).toEqual({
      text: "Ctrl+Alt+P 숨기기·보이기 · Ctrl+Alt+F 25분 집중",
      warn: false,
    });
    expect(shortcutNote("macos", true, true).text).toBe("⌥⌘P 숨기기·보이기 · ⌥⌘F 25분 집중");
    setLanguage("en");
    expect(shortcutNote("windows", true, true).text).toBe("Ctrl+Alt+P show · hide · Ctrl+Alt+F focus 25 min");
    expect(shortcutNote("linux", true, true).text.startsWith("Ctrl+Alt+P ")).toBe(true);
  });

  it("warns only while the shortcuts are on and not registered", () => {
    setLanguage("ko");
    expect(shortcutNote("linux", true, false)).toEqual({ text: "다른 앱이 쓰고 있어요", warn: true });
    expect(shortcutNote("linux", false, false).warn).toBe(false);
  });
});
