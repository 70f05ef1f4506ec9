import { afterEach, describe, expect, it } from "vitest";
import { emptyCounters, emptyStats } from "../shared/stats";
import { setLanguage } from "../shared/strings";
import { daysChart, durationText, hourBars, todayTexts } from "./charts";

afterEach(() => setLanguage("ko"));

describe("durationText", () => {
  it("rounds to whole minutes, halves up, and turns to hours at 60 minutes", () => {
    setLanguage("en");
    const cases: [number, string][] = [
      [0, "0 min"],
      [29, "0 min"],
      [30, "1 min"],
      [3569, "59 min"],
      [3570, "1 h 0 min"],
      [5400, "1 h 30 min"],
    ];
    for (const [seconds, text] of cases) expect(durationText(seconds), String(seconds)).toBe(text);
    setLanguage("ko");
    expect(durationText(3570)).toBe("1시간 0분");
  });
});

describe("charts from a statistics record", () => {
  it("draws the hours relative to the busiest one, at the minimum when all are 0", () => {
    const stats = emptyStats("2026-03-10");
    const flat = hourBars(stats);
    expect(flat).toHaveLength(24);
    expect(flat.every((b) => b.percent === 0 && !b.on)).toBe(true);
    stats.hours[9] = 600;
    stats.hours[14] = 300;
    const bars = hourBars(stats);
    expect([bars[9].percent, bars[14].percent, bars[0].percent]).toEqual([100, 50, 0]);
    expect(bars.filter((b) => b.on)).toHaveLength(2);
    expect(bars[9].title).toBe("9시 · 10분");
  });

  it("takes today's bar from the today counters only when the record is today's", () => {
    const now = new Date(2026, 2, 10, 15, 0);
    const stats = emptyStats("2026-03-10");
    stats.today = { ...emptyCounters(), presentSeconds: 1200 };
    stats.days["2026-03-09"] = { ...emptyCounters(), presentSeconds: 600 };
    stats.days["2026-02-09"] = { ...emptyCounters(), presentSeconds: 60 }; // the oldest bar
    stats.days["2026-02-08"] = { ...emptyCounters(), presentSeconds: 9999 }; // outside the 30 days
    const chart = daysChart(stats, now);
    expect(chart.bars).toHaveLength(30);
    expect(chart.bars[29]).toMatchObject({ percent: 100, on: true, title: "2026-03-10 · 20분" });
    expect(chart.bars[28].percent).toBe(50);
    expect(chart.bars[0]).toMatchObject({ percent: 5, title: "2026-02-09 · 1분" });
    expect(chart.bars[10]).toMatchObject({ percent: 0, on: false });
    expect(chart.axis).toEqual(["02-09", "합계 31분", "03-10"]);

    // Yesterday's record: its counters are not today's, and the stored day under its key counts.
    stats.day = "2026-03-09";
    const stale = daysChart(stats, now);
    expect(stale.bars[29].percent).toBe(0);
    expect(stale.bars[28].title).toBe("2026-03-09 · 20분");
  });

  it("counts today's figures in the current language", () => {
    const stats = emptyStats("2026-03-10");
    stats.today = { keys: 12345, activeSeconds: 90, presentSeconds: 3600, aiDone: 3 };
    expect(todayTexts(stats)).toEqual({ keys: "12,345번", active: "2분", present: "1시간 0분", ai: "3번" });
  });
});
