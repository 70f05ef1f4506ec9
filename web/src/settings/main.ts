// The settings page: a view onto the preferences the pet window owns. Every change goes to the pet
// window as `set-pref`; the pet window stores it and sends all preferences back as `prefs`.
import { CITIES } from "../cities/cities";
import type { Bitmap } from "../core/bitmap";
import { PetEngine } from "../core/engine";
import { renderFrame } from "../core/frame";
import { COLOR_BODIES, COLORS, PALETTE, setColor } from "../core/palette";
import { makePose, SHAPES, type ShapeId } from "../core/pose";
import { fireAndForget } from "../shared/fire-and-forget";
import { emitToWindow, hostCommands, inShell, listenPayload, type AgentStatus } from "../shared/host";
import { defaultValues, type PrefValues } from "../shared/prefs";
import { applyTexts, currentLanguage, setLanguage, siteUrl, STRINGS } from "../shared/strings";
import { agentRowView, toggleAgent } from "./agents";
import { onSettingsDebug } from "./debug";
import { daysChart, hourAxis, hourBars, todayTexts, type Bar } from "./charts";
import { initialPane, isPane, PANES, rememberPane, type PaneId } from "./panes";
import { appVersion, askDialog, autostart, BROWSER_VERSION, openUrl, setTitle } from "./shell";
import { shortcutNote } from "./shortcut-note";
import { updateView, type UpdateState } from "./update-button";
import "./style.css";

const SWITCH_KEYS = [
  "wander",
  "perch",
  "typing",
  "shortcuts",
  "peekInFullscreen",
  "hidden",
  "breakReminder",
  "greetings",
  "sound",
] as const;
type SwitchKey = (typeof SWITCH_KEYS)[number];

const HERO_STEP = 1 / 12;
const HELLO_MS = 20000;
const KEY_POLL_MS = 2000;

let prefs: PrefValues = defaultValues();
let shortcutsOk = true;
let update: UpdateState = { status: "idle", next: null };
let versionText = BROWSER_VERSION;
const heroEngine = new PetEngine();

function byId<T extends HTMLElement>(id: string): T {
  return document.getElementById(id) as T;
}

function emit(event: string, payload: unknown): void {
  fireAndForget(emitToWindow("pet", event, payload));
}

function sendAction(action: Record<string, unknown>): void {
  emit("action", action);
}

function storage(): Storage | null {
  return window.localStorage;
}

function paint(canvas: HTMLCanvasElement, frame: Bitmap): void {
  const ctx = canvas.getContext("2d");
  ctx?.putImageData(new ImageData(new Uint8ClampedArray(frame.data), frame.width, frame.height), 0, 0);
}

function rgb(c: readonly number[]): string {
  return `rgb(${c[0]} ${c[1]} ${c[2]})`;
}

// ---- look ----

const shapeButtons = new Map<ShapeId, { button: HTMLButtonElement; canvas: HTMLCanvasElement; name: HTMLSpanElement }>();
const swatchButtons = new Map<string, HTMLButtonElement>();

function buildLook(): void {
  const shapes = byId("shapes");
  for (const id of SHAPES) {
    const button = document.createElement("button");
    button.type = "button";
    button.dataset.shape = id;
    const canvas = document.createElement("canvas");
    canvas.width = 48;
    canvas.height = 44;
    const preview = document.createElement("span");
    preview.className = "preview";
    preview.append(canvas);
    const name = document.createElement("span");
    name.textContent = STRINGS.shape[id];
    button.append(preview, name);
    button.addEventListener("click", () => {
      changePref("shape", id);
      heroEngine.changeShape(id);
    });
    shapes.append(button);
    shapeButtons.set(id, { button, canvas, name });
  }
  const swatches = byId("swatches");
  for (const id of COLORS) {
    const button = document.createElement("button");
    button.type = "button";
    button.dataset.color = id;
    // The body colour as the palette derives it: mint has no entry of its own.
    button.style.background = rgb(COLOR_BODIES[id] ?? PALETTE.body);
    button.title = STRINGS.color[id];
    button.setAttribute("aria-label", STRINGS.color[id]);
    button.addEventListener("click", () => {
      changePref("color", id);
      redrawPreviews();
    });
    swatches.append(button);
    swatchButtons.set(id, button);
  }
  for (const button of document.querySelectorAll<HTMLButtonElement>("#sizes button")) {
    button.addEventListener("click", () => changePref("size", Number(button.dataset.size)));
  }
}

function redrawPreviews(): void {
  setColor(prefs.color);
  for (const [id, { canvas }] of shapeButtons) paint(canvas, renderFrame(makePose({ shape: id, shadow: false })));
}

// ---- preferences ----

function changePref<K extends keyof PrefValues>(key: K, value: PrefValues[K]): void {
  prefs[key] = value;
  if (inShell) emit("set-pref", { key, value });
  reflectPrefs();
}

function switchFor(key: SwitchKey): HTMLInputElement | null {
  return document.querySelector<HTMLInputElement>(`input[data-pref="${key}"]`);
}

function reflectPrefs(): void {
  setColor(prefs.color);
  for (const [id, { button }] of shapeButtons) {
    button.classList.toggle("on", id === prefs.shape);
    button.setAttribute("aria-pressed", String(id === prefs.shape));
  }
  for (const button of document.querySelectorAll<HTMLButtonElement>("#sizes button")) {
    const on = Number(button.dataset.size) === Number(prefs.size);
    button.classList.toggle("on", on);
    button.setAttribute("aria-checked", String(on));
  }
  for (const [id, button] of swatchButtons) {
    button.classList.toggle("on", id === prefs.color);
    button.setAttribute("aria-pressed", String(id === prefs.color));
  }
  for (const key of SWITCH_KEYS) {
    const input = switchFor(key);
    if (input) input.checked = Boolean(prefs[key]);
  }
  const wander = switchFor("wander");
  if (wander) wander.disabled = Boolean(prefs.perch);
  byId<HTMLSelectElement>("city").value = prefs.weatherCity ?? "";
  renderToday();
  refreshShortcutNote();
}

function wireSwitches(): void {
  for (const key of SWITCH_KEYS) {
    const input = switchFor(key);
    input?.addEventListener("change", () => changePref(key, input.checked));
  }
  const city = byId<HTMLSelectElement>("city");
  city.addEventListener("change", () => changePref("weatherCity", city.value === "" ? null : city.value));
  const language = byId<HTMLSelectElement>("language");
  language.addEventListener("change", () => {
    changePref("language", language.value);
    applyLanguage();
  });
}

// ---- language ----

function fillCities(): void {
  const city = byId<HTMLSelectElement>("city");
  const keep = prefs.weatherCity ?? "";
  city.replaceChildren(new Option(STRINGS.s.weatherOff, ""));
  for (const row of CITIES) city.add(new Option(currentLanguage === "ko" ? row.name : row.en, row.id));
  city.value = keep;
}

function applyLanguage(): void {
  setLanguage(prefs.language);
  if (inShell) fireAndForget(setTitle(STRINGS.settingsTitle));
  document.title = STRINGS.settingsTitle;
  applyTexts();
  byId("version").textContent = STRINGS.s.version(versionText);
  fillCities();
  byId<HTMLSelectElement>("language").value = prefs.language;
  for (const [id, { name }] of shapeButtons) name.textContent = STRINGS.shape[id];
  for (const [id, button] of swatchButtons) {
    const name = STRINGS.color[id as keyof typeof STRINGS.color];
    button.title = name;
    button.setAttribute("aria-label", name);
  }
  refreshShortcutNote();
  renderUpdate();
  renameLoginEntry();
  renderToday();
  fireAndForget(refreshAgents());
}

// ---- panes ----

function showPane(id: PaneId): void {
  for (const pane of PANES) byId(`pane-${pane}`).hidden = pane !== id;
  for (const button of document.querySelectorAll<HTMLButtonElement>("#nav button")) {
    const selected = button.dataset.pane === id;
    button.setAttribute("aria-selected", String(selected));
  }
  byId("pane").scrollTop = 0;
  rememberPane(storage, id);
}

function wireNav(): void {
  const buttons = Array.from(document.querySelectorAll<HTMLButtonElement>("#nav button"));
  for (const [i, button] of buttons.entries()) {
    button.addEventListener("click", () => showPane(button.dataset.pane as PaneId));
    // The arrow keys also step between the panes, as in a tab list.
    button.addEventListener("keydown", (e) => {
      const step = e.key === "ArrowDown" || e.key === "ArrowRight" ? 1 : e.key === "ArrowUp" || e.key === "ArrowLeft" ? -1 : 0;
      if (step === 0) return;
      e.preventDefault();
      const next = buttons[(i + step + buttons.length) % buttons.length];
      next.focus();
      showPane(next.dataset.pane as PaneId);
    });
  }
}

// ---- shortcut note ----

let platformName = "";

function refreshShortcutNote(): void {
  const show = (platform: string): void => {
    const note = shortcutNote(platform, Boolean(prefs.shortcuts), shortcutsOk);
    const el = byId("shortcut-note");
    el.textContent = note.text;
    el.classList.toggle("warn", note.warn);
  };
  if (platformName) show(platformName);
  fireAndForget(
    hostCommands.name().then((name) => {
      platformName = name;
      show(name);
    }),
  );
}

// ---- statistics ----

function renderChart(chart: HTMLElement, bars: readonly Bar[]): void {
  chart.replaceChildren(
    ...bars.map((bar) => {
      const el = document.createElement("div");
      el.className = bar.on ? "bar on" : "bar";
      el.style.setProperty("--h", `${bar.percent}%`);
      el.title = bar.title;
      return el;
    }),
  );
}

function renderAxis(axis: HTMLElement, labels: readonly string[]): void {
  axis.replaceChildren(
    ...labels.map((text) => {
      const el = document.createElement("span");
      el.textContent = text;
      return el;
    }),
  );
}

function renderToday(): void {
  const stats = prefs.stats;
  const today = todayTexts(stats);
  byId("stat-keys").textContent = today.keys;
  byId("stat-active").textContent = today.active;
  byId("stat-present").textContent = today.present;
  byId("stat-ai").textContent = today.ai;
  renderChart(byId("chart-hours"), hourBars(stats));
  const hoursAxis = byId("axis-hours");
  hoursAxis.classList.add("even");
  renderAxis(hoursAxis, hourAxis());
  const days = daysChart(stats, new Date());
  renderChart(byId("chart-days"), days.bars);
  renderAxis(byId("axis-days"), days.axis);
}

// ---- agents ----

function agentElement(row: AgentStatus): HTMLElement {
  const view = agentRowView(row);
  const el = document.createElement("div");
  el.className = "row";
  el.dataset.agent = row.id;
  const label = document.createElement("div");
  label.className = "label";
  label.textContent = row.name;
  const state = document.createElement("small");
  state.className = view.on ? "note on" : "note";
  state.textContent = view.state;
  label.append(state);
  const button = document.createElement("button");
  button.type = "button";
  button.className = view.primary ? "btn primary" : "btn";
  button.textContent = view.button;
  button.disabled = view.disabled;
  button.addEventListener("click", () => {
    button.disabled = true;
    fireAndForget(
      toggleAgent(row, {
        ask: askDialog,
        link: hostCommands.agentLink,
        unlink: hostCommands.agentUnlink,
        say: async (text) => sendAction({ type: "say", text }),
        refresh: refreshAgents,
      }).finally(() => {
        // A cancelled confirmation leaves the row as it was.
        if (button.isConnected) button.disabled = view.disabled;
      }),
    );
  });
  el.append(label, button);
  return el;
}

async function refreshAgents(): Promise<void> {
  const rows = await hostCommands.agentsStatus();
  byId("agents").replaceChildren(...rows.map(agentElement));
}

// ---- key permission ----

async function refreshKeyPermission(): Promise<void> {
  const row = byId("key-perm");
  const platform = await hostCommands.name();
  row.hidden = platform !== "macos" || (await hostCommands.keyPermission());
}

function pollKeyPermission(): void {
  const row = byId("key-perm");
  const wasHidden = row.hidden;
  fireAndForget(
    refreshKeyPermission().then(() => {
      if (!wasHidden && row.hidden) sendAction({ type: "key-permission" });
    }),
  );
}

// ---- update box ----

function renderUpdate(): void {
  const view = updateView(update);
  const note = byId("update-note");
  note.textContent = view.note;
  note.classList.toggle("new", view.noteNew);
  const button = byId<HTMLButtonElement>("update-btn");
  button.textContent = view.label;
  button.hidden = view.label === "";
  button.classList.toggle("primary", view.primary);
  button.disabled = !inShell || !view.enabled;
}

function wireUpdate(): void {
  byId("update-btn").addEventListener("click", () => {
    // The status at the moment of the click decides.
    const action = updateView(update).action;
    if (action) sendAction({ type: action });
  });
}

// ---- general ----

// The login entry is named in the language the pet speaks: written again when that changes, and
// once when the window opens (an entry of an older version, or written before a change).
let loginEntryLanguage: string | null = null;

function renameLoginEntry(): void {
  if (!inShell || !byId<HTMLInputElement>("autostart").checked || loginEntryLanguage === currentLanguage) return;
  loginEntryLanguage = currentLanguage;
  fireAndForget(autostart.enable(STRINGS.appName));
}

function wireAutostart(): void {
  const input = byId<HTMLInputElement>("autostart");
  input.addEventListener("change", () => {
    const wanted = input.checked;
    loginEntryLanguage = wanted ? currentLanguage : null;
    (wanted ? autostart.enable(STRINGS.appName) : autostart.disable()).catch(() => {
      input.checked = !wanted;
      loginEntryLanguage = null;
    });
  });
}

function wireLinks(): void {
  for (const el of document.querySelectorAll<HTMLElement>("[data-link]")) {
    el.addEventListener("click", (e) => {
      e.preventDefault();
      const link = el.dataset.link ?? "/";
      fireAndForget(openUrl(link.startsWith("/") ? siteUrl(link) : link));
    });
  }
  for (const el of document.querySelectorAll<HTMLElement>("[data-action]")) {
    el.addEventListener("click", () => sendAction({ type: el.dataset.action }));
  }
  byId("key-perm-btn").addEventListener("click", () => fireAndForget(hostCommands.requestKeyPermission()));
}

// ---- events from the pet window ----

function isRecord(value: unknown): value is Record<string, unknown> {
  return value !== null && typeof value === "object" && !Array.isArray(value);
}

function onPrefs(payload: unknown): void {
  if (!isRecord(payload)) return;
  const languageChanged = payload.language !== prefs.language;
  const colorChanged = payload.color !== prefs.color;
  prefs = { ...defaultValues(), ...payload } as PrefValues;
  if (languageChanged) applyLanguage();
  if (heroEngine.shape !== prefs.shape) heroEngine.changeShape(prefs.shape as ShapeId, false);
  if (colorChanged) redrawPreviews();
  reflectPrefs();
}

function listen(): void {
  fireAndForget(listenPayload("prefs", onPrefs));
  fireAndForget(
    listenPayload("shortcuts-ok", (ok) => {
      shortcutsOk = ok === true;
      refreshShortcutNote();
    }),
  );
  fireAndForget(
    listenPayload("settings-debug", (value) =>
      fireAndForget(
        onSettingsDebug((id) => {
          if (!isPane(id)) return false;
          showPane(id);
          return true;
        }, value),
      ),
    ),
  );
  fireAndForget(
    listenPayload("update-state", (state) => {
      if (!isRecord(state)) return;
      update = { status: String(state.status), next: typeof state.next === "string" ? state.next : null };
      renderUpdate();
    }),
  );
}

// ---- start-up ----

function startHero(): void {
  const canvas = byId<HTMLCanvasElement>("hero");
  canvas.addEventListener("click", () => heroEngine.clicked());
  setInterval(() => {
    heroEngine.tick(HERO_STEP);
    paint(canvas, renderFrame(heroEngine.pose(), heroEngine.particles));
  }, 1000 / 12);
}

async function startSettings(): Promise<void> {
  if (inShell) versionText = await appVersion().catch(() => versionText);
  setColor(prefs.color);
  showPane(initialPane(storage));
  redrawPreviews();
  heroEngine.changeShape(prefs.shape as ShapeId, false);
  applyLanguage();
  reflectPrefs();
  await Promise.all([refreshAgents().catch(() => {}), refreshKeyPermission().catch(() => {})]);
  if (inShell) {
    byId<HTMLInputElement>("autostart").checked = await autostart.isEnabled().catch(() => false);
    renameLoginEntry();
  }
  emit("settings-hello", null);
  setInterval(() => emit("settings-hello", null), HELLO_MS);
  sendAction({ type: "check-update" });
}

buildLook();
wireSwitches();
wireNav();
wireUpdate();
wireAutostart();
wireLinks();
listen();
startHero();
setInterval(pollKeyPermission, KEY_POLL_MS);
fireAndForget(startSettings());
