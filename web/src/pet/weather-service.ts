// The weather requests: the forecast and air-quality services (their origins are build settings,
// named by the pages' content-security policy), with a time-out, read into one reading.

import { findCity, type City } from "../cities/cities";
import type { WeatherReading } from "./weather";

const ENV = (import.meta as { env?: Record<string, string | undefined> }).env;
export const WEATHER_ORIGIN: string = ENV?.VITE_WEATHER_ORIGIN || "https://api.open-meteo.com";
export const AIR_QUALITY_ORIGIN: string = ENV?.VITE_AIR_QUALITY_ORIGIN || "https://air-quality-api.open-meteo.com";

/** A slow or dead service gives up after this long. */
export const REQUEST_TIMEOUT_MS = 10_000;

export function forecastUrl(city: Readonly<City>, origin = WEATHER_ORIGIN): string {
  return `${origin}/v1/forecast?latitude=${city.lat}&longitude=${city.lon}&current=temperature_2m,weather_code&timezone=auto`;
}

export function airQualityUrl(city: Readonly<City>, origin = AIR_QUALITY_ORIGIN): string {
  return `${origin}/v1/air-quality?latitude=${city.lat}&longitude=${city.lon}&current=pm10,pm2_5`;
}

/** The body of a GET as JSON; rejects when the request fails, times out or the body is not JSON. */
export type GetJson = (url: string) => Promise<unknown>;

export type FetchLike = (url: string, init: { signal: AbortSignal }) => Promise<{ json(): Promise<unknown> }>;

/** `getJson` over fetch; `later` runs the time-out, which also ends a body still arriving. */
export function jsonGetter(fetchFn: FetchLike, later: (ms: number, run: () => void) => void, timeoutMs = REQUEST_TIMEOUT_MS): GetJson {
  return async (url) => {
    const controller = new AbortController();
    later(timeoutMs, () => controller.abort());
    const response = await fetchFn(url, { signal: controller.signal });
    return await response.json();
  };
}

function current(body: unknown): Record<string, unknown> | null {
  if (body === null || typeof body !== "object") return null;
  const c = (body as Record<string, unknown>).current;
  return c !== null && typeof c === "object" && !Array.isArray(c) ? (c as Record<string, unknown>) : null;
}

function numberOrNull(value: unknown): number | null {
  return typeof value === "number" && Number.isFinite(value) ? value : null;
}

/** Both services at once; no reading without a forecast, no air values without air quality. */
export async function fetchWeather(cityId: string | null, get: GetJson): Promise<WeatherReading | null> {
  const city = findCity(cityId);
  if (!city) return null;
  const failed = () => undefined;
  const [forecast, air] = await Promise.all([get(forecastUrl(city)).catch(failed), get(airQualityUrl(city)).catch(failed)]);
  const now = current(forecast);
  const code = numberOrNull(now?.weather_code);
  const temp = numberOrNull(now?.temperature_2m);
  // A forecast without its two numbers would name no weather and show "NaN°".
  if (code === null || temp === null) return null;
  const airNow = current(air);
  return { code, temp, pm10: numberOrNull(airNow?.pm10), pm25: numberOrNull(airNow?.pm2_5) };
}
