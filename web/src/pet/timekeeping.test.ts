import { afterEach, describe, expect, it, vi } from "vitest";
import { dayKey } from "../shared/stats";
import { setLanguage } from "../shared/strings";
import { nextBreakCount } from "./breaks";
import { everySecond } from "./clock";
import { menuState, setPref } from "./control";
import { onDebug } from "./debug";
import { fakeWorld, settle, type FakeWorld } from "./fake-pet";
import { timerClock } from "./focus-timer";
import { greetingFor } from "./greetings";
import type { PetTimekeeping } from "./timekeeping";

afterEach(() => {
  vi.restoreAllMocks();
  setLanguage("ko");
});

function world(): { w: FakeWorld; tk: PetTimekeeping } {
  const w = fakeWorld();
  return { w, tk: w.pet.timekeeping as PetTimekeeping };
}

function advance(w: FakeWorld, ms: number): void {
  w.time.wall = new Date(w.time.wall.getTime() + ms);
}

/** Moves the wall clock on by a second and runs the every-second task, as the page does. */
async function second(w: FakeWorld, ms = 1000): Promise<void> {
  advance(w, ms);
  await everySecond(w.pet);
}

describe("focus timer", () => {
  it.each([
    [0, "0:00"], [-5000, "0:00"], [1, "0:01"], [59_000, "0:59"], [60_000, "1:00"],
    [1_500_001, "25:01"], [3_600_000, "60:00"],
  ])("timerClock(%i) is %s", (ms, text) => {
    expect(timerClock(ms)).toBe(text);
  });

  it.each([
    [25, 5, "집중 끝났어요. 5분 쉬어요"],
    [50, 10, "집중 끝났어요. 10분 쉬어요"],
  ])("%i minutes of focus, then %i of rest, then off; the tray follows start and end", async (minutes, rest, doneText) => {
    const { w, tk } = world();
    const tray = vi.spyOn(w.pet.tray, "update");
    tk.focus(minutes);
    expect(w.pet.engine.message?.text).toBe(`${minutes}분 집중해요`);
    expect(menuState(w.pet).timerRunning).toBe(true);
    expect(tray).toHaveBeenCalledTimes(1);
    await second(w);
    expect(w.pet.engine.timerText).toBe(`집중 ${minutes - 1}:59`);

    await second(w, minutes * 60_000 - 1000);
    expect(tk.timer).toMatchObject({ phase: "rest", minutes: rest });
    expect(w.pet.engine.message?.text).toBe(doneText);
    expect(w.sounds).toEqual(["timer"]);
    expect(w.pet.engine.timerText).toBe(`휴식 ${rest}:00`);
    expect(tray).toHaveBeenCalledTimes(1);

    await second(w, rest * 60_000);
    expect(tk.timer).toBeNull();
    expect(w.pet.engine.message?.text).toBe("쉬는 시간 끝났어요");
    expect(w.pet.engine.timerText).toBeNull();
    expect(w.sounds).toEqual(["timer", "timer"]);
    expect(tray).toHaveBeenCalledTimes(2);
  });

  it("stopFocus ends either phase at once; focus during rest starts a new focus", async () => {
    const { w, tk } = world();
    const tray = vi.spyOn(w.pet.tray, "update");
    tk.focus(25);
    await second(w);
    tk.stopFocus();
    expect(w.pet.engine.timerText).toBeNull();
    expect(menuState(w.pet).timerRunning).toBe(false);

    tk.focus(25);
    await second(w, 25 * 60_000);
    expect(tk.timer?.phase).toBe("rest");
    tk.focus(50);
    expect(tk.timer).toMatchObject({ phase: "focus", minutes: 50 });
    tk.stopFocus();
    await second(w);
    expect(tk.timer).toBeNull();
    expect(w.pet.engine.timerText).toBeNull();
    expect(tray).toHaveBeenCalledTimes(5);
  });

  it("a computer that slept through the end of focus rests its full length from waking", async () => {
    const { w, tk } = world();
    tk.focus(25);
    await second(w, 2 * 3_600_000);
    expect(tk.timer?.end).toBe(w.time.wall.getTime() + 5 * 60_000);
    expect(w.pet.engine.timerText).toBe("휴식 5:00");
  });

  it("speaks the language of the moment", async () => {
    const { w, tk } = world();
    setLanguage("en");
    tk.focus(25);
    expect(w.pet.engine.message?.text).toBe("Focusing for 25 minutes");
    await second(w);
    expect(w.pet.engine.timerText).toBe("Focus 24:59");
  });
});

describe("break reminder", () => {
  it.each([
    [0, 11], [59.9, 11], [60, 10], [300, 10], [300.5, 0],
  ])("idle %d s takes the counter from 10 to %i", (idle, next) => {
    expect(nextBreakCount(10, idle)).toBe(next);
  });

  it("comes after 3000 s of activity, alternating its two texts from the first", async () => {
    const { w, tk } = world();
    const said: string[] = [];
    for (let round = 0; round < 3; round++) {
      tk.breakCount = 2998;
      await second(w);
      expect(w.pet.engine.message).toBeNull();
      await second(w);
      said.push(w.pet.engine.message?.text ?? "");
      expect(tk.breakCount).toBe(0);
      w.pet.engine.message = null;
    }
    expect(said).toEqual(["일어나서 스트레칭해요", "물 한 잔 마셔요", "일어나서 스트레칭해요"]);
    expect(w.sounds).toEqual(["alert", "alert", "alert"]);
  });

  it("off, the counter still grows: switched on after 50 minutes it comes within a second", async () => {
    const { w, tk } = world();
    w.pet.prefs.set("breakReminder", false);
    tk.breakCount = 3100;
    await second(w);
    expect(w.pet.engine.message).toBeNull();
    expect(tk.breakCount).toBe(3101);
    w.pet.prefs.set("breakReminder", true);
    await second(w);
    expect(w.pet.engine.message?.text).toBe("일어나서 스트레칭해요");
  });

  it("waits while a timer runs, and comes in the very second the rest ends, in place of its bubble", async () => {
    const { w, tk } = world();
    tk.focus(50);
    tk.breakCount = 2990;
    for (let i = 0; i < 20; i++) await second(w);
    expect(tk.breakCount).toBe(3010);
    await second(w, 50 * 60_000 - 20_000);
    expect(tk.timer?.phase).toBe("rest");
    await second(w, 10 * 60_000);
    expect(w.sounds).toEqual(["timer", "timer", "alert"]);
    expect(tk.timer).toBeNull();
    expect(w.pet.engine.message?.text).toBe("일어나서 스트레칭해요");
  });

  it("while the screen is off the counter goes on but no activity is counted", async () => {
    const { w, tk } = world();
    w.pet.tick.screenOff = true;
    await everySecond(w.pet);
    expect(tk.breakCount).toBe(1);
    expect(w.pet.stats.record.today).toMatchObject({ activeSeconds: 0, presentSeconds: 0 });
    expect(w.pet.stats.record.hours.every((h) => h === 0)).toBe(true);
  });

  it("focus starts the counter again", () => {
    const { tk } = world();
    tk.breakCount = 2500;
    tk.focus(25);
    expect(tk.breakCount).toBe(0);
  });
});

describe("greetings", () => {
  // 2026-03-07 is a Saturday, 2026-03-09 a Monday, 2026-03-13 a Friday.
  it.each([
    [7, "04:59", null, null],
    [7, "05:00", "morning", "좋은 아침이에요"],
    [7, "10:29", "morning", "좋은 아침이에요"],
    [7, "10:30", null, null],
    [7, "11:39", null, null],
    [7, "11:40", "lunch", "점심 맛있게 먹어요"],
    [7, "13:29", "lunch", "점심 맛있게 먹어요"],
    [7, "13:30", null, null],
    [7, "17:59", null, null],
    [7, "18:00", "evening", "오늘도 수고했어요"],
    [7, "20:59", "evening", "오늘도 수고했어요"],
    [7, "21:00", null, null],
    [7, "22:29", null, null],
    [7, "22:30", "late", "늦었어요. 무리하지 마요"],
    [7, "23:59", "late", "늦었어요. 무리하지 마요"],
    [7, "00:00", "night", "이제 자야 할 시간이에요"],
    [7, "03:59", "night", "이제 자야 할 시간이에요"],
    [7, "04:00", null, null],
    [9, "08:00", "morning", "월요일이에요. 천천히 시작해요"],
    [9, "19:00", "evening", "오늘도 수고했어요"],
    [13, "08:00", "morning", "좋은 아침이에요"],
    [13, "19:00", "evening", "이번 주도 수고했어요"],
  ])("March %i at %s: %s", (day, time, id, text) => {
    const [h, m] = time.split(":").map(Number);
    const g = greetingFor(new Date(2026, 2, day, h, m));
    expect(g === null ? null : [g.id, g.text]).toEqual(id === null ? null : [id, text]);
  });

  it("once a day per greeting, also across restarts; again the next day", async () => {
    const { w, tk } = world();
    w.time.wall = new Date(2026, 2, 7, 12, 0);
    tk.showGreeting(0);
    expect(w.pet.engine.message?.text).toBe("점심 맛있게 먹어요");
    expect(w.pet.prefs.values.shown["greet-lunch"]).toBe("2026-03-07");
    w.pet.engine.message = null;
    tk.showGreeting(0);
    expect(w.pet.engine.message).toBeNull();

    const restarted = world();
    restarted.w.time.wall = new Date(2026, 2, 7, 12, 30);
    restarted.w.pet.prefs.values.shown = { ...w.pet.prefs.values.shown };
    restarted.tk.showGreeting(0);
    expect(restarted.w.pet.engine.message).toBeNull();
    restarted.w.time.wall = new Date(2026, 2, 8, 12, 30);
    restarted.tk.showGreeting(0);
    expect(restarted.w.pet.engine.message?.text).toBe("점심 맛있게 먹어요");
  });

  it.each([
    ["the user is idle over 10 s", (w: FakeWorld) => w.pet.timekeeping.showGreeting(10.5)],
    ["greetings are off", (w: FakeWorld) => (w.pet.prefs.set("greetings", false), w.pet.timekeeping.showGreeting(0))],
    ["a focus timer shows its text", (w: FakeWorld) => {
      w.pet.timekeeping.focus(25);
      w.pet.engine.message = null;
      w.pet.timekeeping.timerText();
      w.pet.timekeeping.showGreeting(0);
    }],
    ["agent work runs", (w: FakeWorld) => (w.pet.engine.workStarted("claude:a"), w.pet.timekeeping.showGreeting(0))],
    ["the pet peeks", (w: FakeWorld) => ((w.pet.w.peeking = true), w.pet.timekeeping.showGreeting(0))],
  ])("waits while %s", (_name, run) => {
    const { w } = world();
    w.time.wall = new Date(2026, 2, 7, 12, 0);
    run(w);
    expect(w.pet.engine.message).toBeNull();
    expect(w.pet.prefs.values.shown["greet-lunch"]).toBeUndefined();
  });

  it("the morning's caption is the weather, the evening's today's summary", async () => {
    const { w, tk } = world();
    w.time.wall = new Date(2026, 2, 7, 8, 0);
    tk.showGreeting(0);
    expect(w.pet.engine.message?.caption).toBeUndefined();

    const morning = world();
    morning.w.time.wall = new Date(2026, 2, 9, 8, 0);
    morning.w.pet.prefs.set("weatherCity", "seoul");
    morning.tk.reading = { code: 0, temp: 3.4, pm10: null, pm25: null };
    morning.tk.showGreeting(0);
    expect(morning.w.pet.engine.message).toMatchObject({ text: "월요일이에요. 천천히 시작해요", caption: "서울 · 맑음 3°" });

    const evening = world();
    setLanguage("en");
    evening.w.time.wall = new Date(2026, 2, 13, 19, 0);
    evening.w.pet.stats.countStat("aiDone");
    evening.tk.showGreeting(0);
    expect(evening.w.pet.engine.message).toMatchObject({ text: "You made it through the week", caption: "1 AI task" });
  });
});

describe("weather in the pet", () => {
  const RAIN = { forecast: { current: { temperature_2m: 18.2, weather_code: 63 } }, air: { current: { pm10: 20, pm2_5: 8 } } };

  function serve(w: FakeWorld, bodies: { forecast: unknown; air: unknown }): void {
    w.weather.answer = async (url) => (url.includes("/v1/forecast") ? bodies.forecast : bodies.air);
  }

  it("a rainy reading says so with its rain for 6 s, once that day", async () => {
    const { w, tk } = world();
    serve(w, RAIN);
    setPref(w.pet, "weatherCity", "busan");
    await settle();
    expect(w.weather.asked).toHaveLength(2);
    expect(w.pet.engine.message).toMatchObject({ text: "비가 와요. 우산 챙겨요", caption: "부산 · 비 18°" });
    expect(w.pet.engine.effect).toMatchObject({ kind: "rain", until: 6 });
    expect(w.pet.prefs.values.shown["weather-rain"]).toBe(dayKey(w.time.wall));
    w.pet.engine.message = null;
    await tk.refreshWeather(true);
    tk.showWeatherNotice();
    expect(w.pet.engine.message).toBeNull();
  });

  it("a failed attempt gives nothing and the next unforced one waits 30 minutes", async () => {
    const { w, tk } = world();
    w.pet.prefs.set("weatherCity", "busan");
    await tk.refreshWeather(true);
    expect(w.weather.asked).toHaveLength(2);
    expect(tk.reading).toBeNull();
    expect(w.pet.engine.message).toBeNull();
    advance(w, 1_799_999);
    await tk.refreshWeather();
    expect(w.weather.asked).toHaveLength(2);
    advance(w, 1);
    serve(w, RAIN);
    await tk.refreshWeather();
    expect(w.weather.asked).toHaveLength(4);
    expect(tk.reading?.code).toBe(63);
  });

  it("the every-second task asks every 600 s without force", async () => {
    const { w, tk } = world();
    w.pet.prefs.set("weatherCity", "busan");
    tk.lastAttempt = w.time.wall.getTime() - 1_800_000;
    w.pet.tick.secondCount = 599;
    await everySecond(w.pet);
    await settle();
    expect(w.weather.asked).toHaveLength(2);
  });

  it("no city, no request; switching the city off drops the reading", async () => {
    const { w, tk } = world();
    await tk.refreshWeather(true);
    expect(w.weather.asked).toEqual([]);
    serve(w, RAIN);
    w.pet.engine.workStarted("claude:a");
    setPref(w.pet, "weatherCity", "busan");
    await settle();
    expect(tk.reading).not.toBeNull();
    setPref(w.pet, "weatherCity", null);
    expect(tk.reading).toBeNull();
    w.pet.engine.workEnded("claude:a");
    tk.showWeatherNotice();
    expect(w.pet.engine.message).toBeNull();
  });

  it("a reading that comes after the user chose another city is dropped", async () => {
    const { w, tk } = world();
    let answer: (body: unknown) => void = () => {};
    w.weather.answer = (url) => (url.includes("/v1/forecast") ? new Promise((done) => (answer = done)) : Promise.resolve({}));
    w.pet.prefs.set("weatherCity", "busan");
    const pending = tk.refreshWeather(true);
    w.pet.prefs.set("weatherCity", "jeju");
    answer(RAIN.forecast);
    await pending;
    expect(tk.reading).toBeNull();
    expect(w.pet.engine.message).toBeNull();
  });

  it("no notice while a focus timer runs; the counts go on", async () => {
    const { w, tk } = world();
    serve(w, RAIN);
    tk.focus(25);
    await second(w);
    w.pet.engine.message = null;
    setPref(w.pet, "weatherCity", "busan");
    await settle();
    expect(tk.reading).not.toBeNull();
    expect(w.pet.engine.bubble()).toEqual({ text: "집중 24:59" });
    expect(w.pet.prefs.values.shown["weather-rain"]).toBeUndefined();
    expect(w.pet.stats.record.today.presentSeconds).toBe(1);
  });
});

describe("the debug aid's clock and timer", () => {
  it("moving the clock a day files yesterday at the next count; focus and stop-focus run the timer", async () => {
    const { w, tk } = world();
    w.pet.stats.countStat("keys", 3);
    await onDebug(w.pet, { debug: "clock", value: "86400" });
    await everySecond(w.pet);
    expect(w.pet.stats.record.day).toBe("2026-03-08");
    expect(w.pet.stats.record.days["2026-03-07"].keys).toBe(3);

    await onDebug(w.pet, { debug: "focus", value: null });
    expect(tk.timer).toMatchObject({ phase: "focus", minutes: 25 });
    await onDebug(w.pet, { debug: "clock", value: "1500" });
    await everySecond(w.pet);
    expect(w.pet.engine.message?.text).toBe("집중 끝났어요. 5분 쉬어요");
    await onDebug(w.pet, { debug: "stop-focus", value: null });
    expect(tk.timer).toBeNull();
    for (const value of ["soon", "0", "-3", "2.5"]) await onDebug(w.pet, { debug: "focus", value });
    expect(tk.timer).toBeNull();
  });
});
