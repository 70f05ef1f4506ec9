// The pet window's timekeeping: the focus timer, the break reminder, the greetings and the weather
// notices. It has no timer of its own: the every-second task, the menus and `setPref` call it.

import { STRINGS } from "../shared/strings";
import { todaySummary } from "../shared/stats";
import { BREAK_AFTER_SECONDS, nextBreakCount } from "./breaks";
import { refreshTray } from "./control";
import type { Timekeeping } from "./features";
import { focusPhase, restPhase, timerClock, type FocusTimer } from "./focus-timer";
import { greetingFor } from "./greetings";
import { canNotify, markShown, shownToday } from "./notices";
import type { Pet } from "./pet";
import { weatherCaption, weatherNotice, type WeatherReading } from "./weather";
import { fetchWeather, type GetJson } from "./weather-service";
import { drawFrame } from "./window";

/** Unforced weather requests come at most this often, failed ones included. */
export const WEATHER_EVERY_MS = 1_800_000;
// A greeting is for someone at the computer.
const GREET_IDLE_MAX = 10;
const FOCUS_START_SECONDS = 3;
const GREETING_SECONDS = 7;
const WEATHER_SECONDS = 8;
const EFFECT_SECONDS = 6;

export class PetTimekeeping implements Timekeeping {
  timer: FocusTimer | null = null;
  /** Seconds of continuing activity. */
  breakCount = 0;
  /** Picks the next break-reminder text. */
  reminderIndex = 0;
  reading: WeatherReading | null = null;
  /** Wall-clock ms of the last weather request, 0 before the first. */
  lastAttempt = 0;

  constructor(
    private readonly pet: Pet,
    private readonly get: GetJson,
  ) {}

  private now(): number {
    return this.pet.clock().getTime();
  }

  focus(minutes: number): void {
    this.timer = focusPhase(minutes, this.now());
    this.breakCount = 0;
    this.pet.engine.say(STRINGS.focusStart(minutes), FOCUS_START_SECONDS);
    refreshTray(this.pet);
    drawFrame(this.pet);
  }

  stopFocus(): void {
    this.timer = null;
    this.pet.engine.timerText = null;
    refreshTray(this.pet);
    drawFrame(this.pet);
  }

  timerRunning(): boolean {
    return this.timer !== null;
  }

  phaseEnd(): void {
    const t = this.timer;
    const now = this.now();
    if (!t || now < t.end) return;
    const e = this.pet.engine;
    if (t.phase === "focus") {
      // A computer that slept through the end still gets its whole rest, from now.
      this.timer = restPhase(t.minutes, now);
      e.celebrate(STRINGS.focusDone(this.timer.minutes), { sound: "timer" });
    } else {
      this.timer = null;
      e.celebrate(STRINGS.restDone, { sound: "timer" });
      refreshTray(this.pet);
    }
  }

  timerText(): void {
    const t = this.timer;
    const word = t?.phase === "rest" ? STRINGS.timerRest : STRINGS.timerFocus;
    this.pet.engine.timerText = t ? `${word} ${timerClock(t.end - this.now())}` : null;
  }

  breakCounter(idle: number): void {
    this.breakCount = nextBreakCount(this.breakCount, idle);
  }

  breakReminder(): void {
    if (!this.pet.prefs.values.breakReminder || this.breakCount < BREAK_AFTER_SECONDS || this.timer) return;
    this.breakCount = 0;
    const texts = STRINGS.reminders;
    this.pet.engine.attention(texts[this.reminderIndex % texts.length]);
    this.reminderIndex += 1;
  }

  showGreeting(idle: number): void {
    const pet = this.pet;
    const v = pet.prefs.values;
    if (!v.greetings || idle > GREET_IDLE_MAX || !canNotify(pet)) return;
    const greeting = greetingFor(pet.clock());
    if (!greeting || shownToday(pet, "greet-" + greeting.id)) return;
    markShown(pet, "greet-" + greeting.id);
    let caption: string | null = null;
    if (greeting.id === "morning") caption = weatherCaption(v.weatherCity, this.reading);
    else if (greeting.id === "evening") caption = todaySummary(pet.stats.record) || null;
    pet.engine.say(greeting.text, GREETING_SECONDS, caption === null ? {} : { caption });
    drawFrame(pet);
  }

  showWeatherNotice(): void {
    const pet = this.pet;
    if (!this.reading || !canNotify(pet)) return;
    const notice = weatherNotice(this.reading);
    if (!notice || shownToday(pet, "weather-" + notice.id)) return;
    markShown(pet, "weather-" + notice.id);
    const caption = weatherCaption(pet.prefs.values.weatherCity, this.reading);
    pet.engine.say(notice.text, WEATHER_SECONDS, caption === null ? {} : { caption });
    if (notice.effect) pet.engine.weather(notice.effect, EFFECT_SECONDS);
    drawFrame(pet);
  }

  async refreshWeather(force = false): Promise<void> {
    const city = this.pet.prefs.values.weatherCity;
    if (city === null || city === undefined) return;
    const now = this.now();
    if (!force && now - this.lastAttempt < WEATHER_EVERY_MS) return;
    // Before the requests, so a failed attempt also waits its 30 minutes.
    this.lastAttempt = now;
    const reading = await fetchWeather(city, this.get);
    // The user chose another city meanwhile: this reading would be captioned with the wrong one.
    if (this.pet.prefs.values.weatherCity !== city) return;
    this.reading = reading;
    if (reading) this.showWeatherNotice();
  }

  dropWeather(): void {
    this.reading = null;
  }
}
