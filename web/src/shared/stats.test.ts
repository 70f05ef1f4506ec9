import { afterEach, describe, expect, it } from "vitest";
import { dayKey, LiveStats, normalizeStats, pruneDays, emptyCounters, emptyStats, todaySummary, type StatsRecord } from "./stats";
import { setLanguage } from "./strings";

afterEach(() => setLanguage("ko"));

function at(text: string): () => Date {
  return () => new Date(text);
}

describe("normalizeStats", () => {
  it("reads the older flat form, also when it has a today", () => {
    const r = normalizeStats({ day: "2026-03-06", keys: 120, workSeconds: 600, aiDone: 2, today: { keys: 9 } });
    expect(r).toEqual({
      day: "2026-03-06",
      today: { keys: 120, activeSeconds: 600, presentSeconds: 600, aiDone: 2 },
      hours: new Array(24).fill(0),
      days: {},
    });
    const live = new LiveStats({ day: "2026-03-06", keys: 120, workSeconds: 600, aiDone: 2 }, at("2026-03-07T10:00:00"));
    live.rollDay();
    expect(live.record.days["2026-03-06"]).toEqual({ keys: 120, activeSeconds: 600, presentSeconds: 600, aiDone: 2 });
    expect(live.record.day).toBe("2026-03-07");
    expect(live.changed).toBe(true);
  });

  it.each([
    ["missing", undefined, new Array(24).fill(0)],
    ["not a list", "x", new Array(24).fill(0)],
    ["short, with a text entry", [1, "2", 3], [1, 0, 3, ...new Array(21).fill(0)]],
    ["too long", new Array(30).fill(5), new Array(24).fill(5)],
  ])("hours %s", (_name, hours, expected) => {
    expect(normalizeStats({ day: "d", hours }).hours).toEqual(expected);
  });

  it("fills day counters, keeps unknown keys after the four, and takes any value", () => {
    const r = normalizeStats({ today: { extra: 4, keys: 2 }, days: { "2026-01-01": { keys: 3 } } });
    expect(Object.keys(r.today)).toEqual(["keys", "activeSeconds", "presentSeconds", "aiDone", "extra"]);
    expect(r.days["2026-01-01"]).toEqual({ keys: 3, activeSeconds: 0, presentSeconds: 0, aiDone: 0 });
    expect(normalizeStats(null)).toEqual(normalizeStats({}));
    expect(normalizeStats(7).day).toBe("");
  });

  it("does not prune; the next day change leaves the 30 greatest keys", () => {
    const days: Record<string, ReturnType<typeof emptyCounters>> = {};
    for (let i = 1; i <= 40; i++) days[`2026-01-${String(i).padStart(2, "0")}`] = emptyCounters();
    const live = new LiveStats({ day: "2026-02-10", today: {}, days }, at("2026-02-11T08:00:00"));
    expect(Object.keys(live.record.days)).toHaveLength(40);
    live.rollDay();
    const kept = Object.keys(live.record.days).sort();
    expect(kept).toHaveLength(30);
    expect(kept[0]).toBe("2026-01-12");
    expect(kept.at(-1)).toBe("2026-02-10");
    expect(pruneDays(live.record.days)).toBe(live.record.days);
  });
});

describe("day key and counting", () => {
  it("pads month and day", () => {
    expect(dayKey(new Date(2026, 2, 7, 23, 59))).toBe("2026-03-07");
  });

  it("counts present seconds into the local hour and saves copies only when changed", () => {
    const live = new LiveStats({ day: "2026-03-07", today: {}, hours: [] }, at("2026-03-07T14:30:00"));
    live.countStat("presentSeconds", 2);
    live.countStat("keys");
    expect(live.record.hours[14]).toBe(2);
    expect(live.record.today.keys).toBe(1);
    const saved: StatsRecord[] = [];
    const sink = { set: (_k: "stats", v: StatsRecord) => saved.push(v) };
    live.saveStats(sink);
    live.saveStats(sink);
    expect(saved).toHaveLength(1);
    live.countStat("keys");
    expect(saved[0].today.keys).toBe(1);
    expect(saved[0].hours).not.toBe(live.record.hours);
  });

  it("an empty day starts on the first count without filing anything", () => {
    const live = new LiveStats(undefined, at("2026-03-07T01:00:00"));
    live.countStat("aiDone");
    expect(live.record.day).toBe("2026-03-07");
    expect(live.record.days).toEqual({});
    expect(live.record.today.aiDone).toBe(1);
  });
});

describe("todaySummary", () => {
  function summary(language: string, today: Record<string, number>): string {
    setLanguage(language);
    return todaySummary({ ...emptyStats("2026-03-07"), today: { ...emptyCounters(), ...today } });
  }

  it.each([
    ["ko", { keys: 1234, presentSeconds: 3600, aiDone: 1 }, "친 키 1,234번 · 1시간 0분 · AI 작업 1번"],
    ["en", { keys: 1234, presentSeconds: 3600, aiDone: 1 }, "1,234 keys · 1 h 0 min · 1 AI task"],
    ["en", { aiDone: 2 }, "2 AI tasks"],
    ["en", { presentSeconds: 29 }, ""],
    ["en", { presentSeconds: 30 }, "1 min"],
    ["ko", { presentSeconds: 3570 }, "1시간 0분"],
    ["ko", { keys: 3, presentSeconds: 150 }, "친 키 3번 · 3분"],
    ["en", {}, ""],
  ])("%s %o gives %j", (language, today, expected) => {
    expect(summary(language, today)).toBe(expected);
  });
});
