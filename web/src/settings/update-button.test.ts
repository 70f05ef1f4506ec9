import { afterEach, describe, expect, it } from "vitest";
import { setLanguage } from "../shared/strings";
import { updateView } from "./update-button";

afterEach(() => setLanguage("ko"));

describe("updateView", () => {
  it("follows the status table", () => {
    setLanguage("ko");
    const rows: [string, string, string, boolean, boolean, string | null][] = [
      ["idle", "", "업데이트 확인", false, true, "check-update"],
      ["checking", "확인하는 중이에요", "업데이트 확인", false, false, null],
      ["latest", "최신 버전이에요", "업데이트 확인", false, true, "check-update"],
      ["available", "새 버전 1.2.0", "업데이트", true, true, "install-update"],
      ["downloading", "업데이트를 받고 있어요", "업데이트", true, false, null],
      ["needs-download", "사이트에서 새로 받아 주세요", "업데이트", true, true, "check-update"],
      ["failed-check", "확인하지 못했어요", "업데이트 확인", false, true, "check-update"],
      ["failed-install", "업데이트하지 못했어요", "다시 시도", true, true, "install-update"],
    ];
    for (const [status, note, label, primary, enabled, action] of rows) {
      const v = updateView({ status, next: "1.2.0" });
      expect({ status, note: v.note, label: v.label, primary: v.primary, enabled: v.enabled, action: v.action }).toEqual({
        status,
        note,
        label,
        primary,
        enabled,
        action,
      });
      expect(v.noteNew).toBe(status === "available");
    }
  });

  it("shows no version for an unknown update, idle for an unknown status, and English texts", () => {
    expect(updateView({ status: "available", next: null }).note).toBe("새 버전 ");
    expect(updateView({ status: "bogus", next: null })).toEqual(updateView({ status: "idle", next: null }));
    setLanguage("en");
    expect(updateView({ status: "failed-install", next: null }).label).toBe("Try again");
  });
});
