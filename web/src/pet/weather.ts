// Weather readings: their class, the caption that names the city and the weather, and the notice
// a reading calls for.

import type { EffectKind } from "../core/engine";
import { findCity } from "../cities/cities";
import { currentLanguage, STRINGS } from "../shared/strings";

export interface WeatherReading {
  /** WMO weather interpretation code. */
  code: number;
  /** Air temperature at 2 m, °C. */
  temp: number;
  /** µg/m³, or none when the air-quality service gave nothing. */
  pm10: number | null;
  pm25: number | null;
}

export type WeatherClass = "storm" | "snow" | "rain" | "fog" | "clear" | "cloudy";

export type WeatherNoticeId = "rain" | "snow" | "hot" | "cold" | "dust";

export interface WeatherNotice {
  id: WeatherNoticeId;
  text: string;
  effect: EffectKind | null;
}

export function classifyWeather(code: number): WeatherClass {
  if (code >= 95) return "storm";
  if ((code >= 71 && code <= 77) || code === 85 || code === 86) return "snow";
  if ((code >= 51 && code <= 67) || (code >= 80 && code <= 82)) return "rain";
  if (code === 45 || code === 48) return "fog";
  if (code === 0 || code === 1) return "clear";
  return "cloudy";
}

/** "부산 · 비 18°": the city in the current language, the class word and the whole degrees. */
export function weatherCaption(cityId: string | null, reading: WeatherReading | null): string | null {
  const city = findCity(cityId);
  if (!city || !reading) return null;
  const name = currentLanguage === "ko" ? city.name : city.en;
  // Halves upward: -2.5 gives -2, 2.5 gives 3.
  const degrees = Math.floor(reading.temp + 0.5);
  return `${name} · ${STRINGS.weather[classifyWeather(reading.code)]} ${degrees}°`;
}

const HOT_FROM = 30;
const COLD_TO = -5;
const PM10_ABOVE = 80;
const PM25_ABOVE = 35;

export function weatherNotice(reading: WeatherReading): WeatherNotice | null {
  const w = STRINGS.weather;
  const kind = classifyWeather(reading.code);
  if (kind === "rain" || kind === "storm") return { id: "rain", text: w.rainNotice, effect: "rain" };
  if (kind === "snow") return { id: "snow", text: w.snowNotice, effect: "snow" };
  if (reading.temp >= HOT_FROM) return { id: "hot", text: w.hot, effect: "hot" };
  if (reading.temp <= COLD_TO) return { id: "cold", text: w.cold, effect: "cold" };
  if ((reading.pm10 ?? 0) > PM10_ABOVE || (reading.pm25 ?? 0) > PM25_ABOVE) return { id: "dust", text: w.dust, effect: null };
  return null;
}
