import { afterEach, describe, expect, it } from "vitest";
import { setLanguage } from "../shared/strings";
import { classifyWeather, weatherCaption, weatherNotice, type WeatherReading } from "./weather";
import { fetchWeather, jsonGetter, type FetchLike } from "./weather-service";

afterEach(() => setLanguage("ko"));

function reading(r: Partial<WeatherReading>): WeatherReading {
  return { code: 2, temp: 20, pm10: null, pm25: null, ...r };
}

describe("weather classes and notices", () => {
  it.each([
    [95, "storm"], [96, "storm"], [99, "storm"], [120, "storm"],
    [71, "snow"], [73, "snow"], [77, "snow"], [85, "snow"], [86, "snow"],
    [51, "rain"], [61, "rain"], [67, "rain"], [80, "rain"], [82, "rain"],
    [45, "fog"], [48, "fog"],
    [0, "clear"], [1, "clear"],
    [2, "cloudy"], [3, "cloudy"], [68, "cloudy"], [83, "cloudy"], [94, "cloudy"],
  ])("code %i is %s", (code, kind) => {
    expect(classifyWeather(code)).toBe(kind);
  });

  it.each([
    ["a storm at 33 °C rains", { code: 95, temp: 33 }, "rain", "rain"],
    ["drizzle", { code: 51 }, "rain", "rain"],
    ["snow before cold", { code: 73, temp: -10 }, "snow", "snow"],
    ["30 °C exactly", { temp: 30 }, "hot", "hot"],
    ["-5 °C exactly", { temp: -5 }, "cold", "cold"],
    ["heat before dust", { temp: 31, pm10: 200 }, "hot", "hot"],
    ["PM10 81", { pm10: 81 }, "dust", null],
    ["PM2.5 36", { pm25: 36 }, "dust", null],
  ])("%s", (_name, r, id, effect) => {
    expect(weatherNotice(reading(r))).toMatchObject({ id, effect });
  });

  it.each([
    ["29.9 °C", { temp: 29.9 }],
    ["-4.9 °C", { temp: -4.9 }],
    ["PM10 80 and PM2.5 35", { pm10: 80, pm25: 35 }],
    ["fog", { code: 45 }],
  ])("no notice at %s", (_name, r) => {
    expect(weatherNotice(reading(r))).toBeNull();
  });

  it("speaks the current language", () => {
    expect(weatherNotice(reading({ code: 61 }))?.text).toBe("비가 와요. 우산 챙겨요");
    setLanguage("en");
    expect(weatherNotice(reading({ pm25: 50 }))?.text).toBe("The air is bad. Wear a mask");
  });

  it("captions city, class and whole degrees with halves upward; none without a city or a reading", () => {
    expect(weatherCaption("busan", reading({ code: 61, temp: -2.5 }))).toBe("부산 · 비 -2°");
    setLanguage("en");
    expect(weatherCaption("busan", reading({ code: 0, temp: 2.5 }))).toBe("Busan · Clear 3°");
    expect(weatherCaption(null, reading({}))).toBeNull();
    expect(weatherCaption("atlantis", reading({}))).toBeNull();
    expect(weatherCaption("busan", null)).toBeNull();
  });
});

describe("fetchWeather", () => {
  const FORECAST =
    "https://api.open-meteo.com/v1/forecast?latitude=35.1796&longitude=129.0756&current=temperature_2m,weather_code&timezone=auto";
  const AIR = "https://air-quality-api.open-meteo.com/v1/air-quality?latitude=35.1796&longitude=129.0756&current=pm10,pm2_5";

  function server(bodies: { forecast: unknown; air: unknown }) {
    const asked: string[] = [];
    const get = async (url: string) => {
      asked.push(url);
      const body = url.includes("/v1/forecast") ? bodies.forecast : bodies.air;
      if (body instanceof Error) throw body;
      return body;
    };
    return { asked, get };
  }

  it("asks both services at once with the exact paths and reads one reading", async () => {
    const s = server({
      forecast: { current: { temperature_2m: 18.4, weather_code: 61 } },
      air: { current: { pm10: 41, pm2_5: 12.5 } },
    });
    expect(await fetchWeather("busan", s.get)).toEqual({ code: 61, temp: 18.4, pm10: 41, pm25: 12.5 });
    expect(s.asked).toEqual([FORECAST, AIR]);
  });

  it("seoul's coordinates in their shortest form", async () => {
    const s = server({ forecast: {}, air: {} });
    await fetchWeather("seoul", s.get);
    expect(s.asked[0]).toContain("?latitude=37.5665&longitude=126.978&");
  });

  it.each([
    ["a failed forecast", new Error("down"), {}],
    ["a forecast without current", { error: true, reason: "bad" }, {}],
    ["an empty object", {}, { current: { pm10: 100 } }],
    ["a forecast without numbers", { current: { temperature_2m: "hot", weather_code: null } }, {}],
    ["a current that is a list", { current: [1, 2] }, {}],
  ])("%s gives no reading", async (_name, forecast, air) => {
    expect(await fetchWeather("busan", server({ forecast, air }).get)).toBeNull();
  });

  it("a failed air-quality request leaves a reading without air values", async () => {
    const s = server({ forecast: { current: { temperature_2m: 5, weather_code: 3 } }, air: new Error("down") });
    expect(await fetchWeather("busan", s.get)).toEqual({ code: 3, temp: 5, pm10: null, pm25: null });
  });

  it("a city of no row makes no request", async () => {
    const s = server({ forecast: {}, air: {} });
    expect(await fetchWeather("atlantis", s.get)).toBeNull();
    expect(await fetchWeather(null, s.get)).toBeNull();
    expect(s.asked).toEqual([]);
  });
});

describe("jsonGetter", () => {
  it("a body that is not JSON rejects", async () => {
    const fetchFn: FetchLike = async () => ({ json: () => Promise.reject(new SyntaxError("<html>")) });
    await expect(jsonGetter(fetchFn, () => {})("u")).rejects.toThrow(SyntaxError);
  });

  it("a service that hangs is given up after the time-out", async () => {
    const timers: { ms: number; run: () => void }[] = [];
    const hanging: FetchLike = (_url, init) =>
      new Promise((_resolve, reject) => init.signal.addEventListener("abort", () => reject(new Error("aborted"))));
    const pending = jsonGetter(hanging, (ms, run) => timers.push({ ms, run }))("u");
    expect(timers.map((t) => t.ms)).toEqual([10_000]);
    timers[0].run();
    await expect(pending).rejects.toThrow("aborted");
  });
});
