// The settings page's debug aid: while the host's debug folder is set, the pet passes on a
// request as the `settings-debug` event; the page shows the named pane and writes what it shows
// and every element that sticks out of its card or the window into `settings.json`.
import { elementBox, type ElementBox } from "../shared/element-box";
import { hostCommands } from "../shared/host";

function describe(el: Element): string {
  const id = el.id ? `#${el.id}` : "";
  const cls = el.classList.length ? "." + Array.from(el.classList).join(".") : "";
  const text = (el.textContent ?? "").trim().slice(0, 30);
  return `${el.tagName.toLowerCase()}${id}${cls} "${text}"`;
}

function box(el: Element): ElementBox {
  return elementBox(el, describe(el));
}

// Half a pixel of slack for sub-pixel layout.
const SLACK = 0.5;

/** Elements outside their card (or side bar) across, outside the window, or with cut-off text. */
function overflowing(): string[] {
  const out: string[] = [];
  const w = window.innerWidth;
  const h = window.innerHeight;
  const shown = document.querySelectorAll(".side, .side *, .pane:not([hidden]) *");
  for (const el of shown) {
    const r = el.getBoundingClientRect();
    if (r.width === 0 && r.height === 0) continue;
    // The pixel-art boxes cut their canvases' empty margins off on purpose.
    if (el.closest(".hero-box, .preview")) continue;
    const inSide = el.closest(".side") !== null;
    const container = el.closest(".card") ?? (inSide ? el.closest(".side") : null);
    if (container && container !== el) {
      const c = container.getBoundingClientRect();
      if (r.left < c.left - SLACK || r.right > c.right + SLACK) out.push(`${describe(el)} leaves its card across`);
      if (el.closest(".card") && (r.top < c.top - SLACK || r.bottom > c.bottom + SLACK)) {
        out.push(`${describe(el)} leaves its card up or down`);
      }
    }
    if (r.left < -SLACK || r.right > w + SLACK) out.push(`${describe(el)} leaves the window across`);
    // The side bar does not scroll in a window of the minimum size or more.
    if (inSide && r.bottom > h + SLACK) out.push(`${describe(el)} leaves the window at the bottom`);
    const tag = el.tagName;
    if (tag !== "CANVAS" && tag !== "SELECT" && tag !== "INPUT" && el instanceof HTMLElement) {
      if (el.scrollWidth > el.clientWidth + 1 && getComputedStyle(el).overflowX !== "visible") {
        out.push(`${describe(el)} cuts its content off`);
      }
    }
  }
  // Words that do not fit their line: text wider than its own box.
  for (const el of document.querySelectorAll<HTMLElement>(".pane:not([hidden]) .label, .btn, #nav button, .seg button")) {
    if (el.scrollWidth > el.clientWidth + 1) out.push(`${describe(el)} is wider than its box`);
  }
  // Figures, buttons and tabs stay on one line.
  for (const el of document.querySelectorAll<HTMLElement>(
    ".pane:not([hidden]) .value, .pane:not([hidden]) .btn, .side .btn, #nav button, .pane:not([hidden]) .seg button",
  )) {
    const range = document.createRange();
    range.selectNodeContents(el);
    const lines = new Set(Array.from(range.getClientRects(), (r) => Math.round(r.top)));
    if (lines.size > 1) out.push(`${describe(el)} wraps onto ${lines.size} lines`);
  }
  return out;
}

/** Where to click each control that is shown, by a name the tests use. */
function controls(): Record<string, { x: number; y: number }> {
  const out: Record<string, { x: number; y: number }> = {};
  for (const el of document.querySelectorAll<HTMLElement>(".side button, .pane:not([hidden]) :is(button, input, select, a)")) {
    const d = el.dataset;
    const row = el.closest<HTMLElement>("[data-agent]");
    const name = d.pref ?? (d.shape && `shape:${d.shape}`) ?? (d.color && `color:${d.color}`) ?? (d.size && `size:${d.size}`) ??
      (d.pane && `nav:${d.pane}`) ?? (row && `agent:${row.dataset.agent}`) ?? d.action ?? d.link ?? el.id;
    const r = el.getBoundingClientRect();
    if (name && r.width > 0) out[name] = { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };
  }
  return out;
}

function snapshot(): Record<string, unknown> {
  const shownPane = document.querySelector(".pane:not([hidden])");
  return {
    pane: shownPane?.id ?? null,
    lang: document.documentElement.lang,
    title: document.title,
    window: { w: window.innerWidth, h: window.innerHeight },
    version: document.getElementById("version")?.textContent ?? "",
    update: document.getElementById("update-btn")?.textContent ?? "",
    autostart: (document.getElementById("autostart") as HTMLInputElement | null)?.checked ?? null,
    agents: Array.from(document.querySelectorAll("#agents .row")).map((row) => ({
      id: (row as HTMLElement).dataset.agent,
      text: row.querySelector(".label")?.textContent ?? "",
      button: row.querySelector("button")?.textContent ?? "",
      disabled: row.querySelector("button")?.disabled ?? null,
    })),
    switches: Object.fromEntries(
      Array.from(document.querySelectorAll<HTMLInputElement>("input[data-pref]")).map((i) => [i.dataset.pref, i.checked]),
    ),
    shape: document.querySelector<HTMLElement>("#shapes button.on")?.dataset.shape ?? null,
    color: document.querySelector<HTMLElement>("#swatches button.on")?.dataset.color ?? null,
    size: document.querySelector<HTMLElement>("#sizes button.on")?.dataset.size ?? null,
    boxes: Array.from(document.querySelectorAll(".pane:not([hidden]) .card, .pane:not([hidden]) .row > *")).map(box),
    controls: controls(),
    overflow: overflowing(),
  };
}

export async function onSettingsDebug(showPane: (id: string) => boolean, value: unknown): Promise<void> {
  if (!(await hostCommands.debugEnabled())) return;
  if (typeof value === "string" && value) showPane(value);
  // Laid out and painted before it is measured.
  await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
  await hostCommands.debugWrite("settings.json", JSON.stringify(snapshot(), null, 2));
}
