// The debug aid of the play page: only while the host's debug folder is set, the pet window
// passes on `play` debug messages, and "dump" writes what the page shows into that folder.

import { fireAndForget } from "../shared/fire-and-forget";
import { elementBox, type ElementBox } from "../shared/element-box";
import { hostCommands, listenPayload } from "../shared/host";
import { currentLanguage } from "../shared/strings";
import type { PlayPage } from "./page";

function describe(el: Element): string {
  const id = el.id ? `#${el.id}` : "";
  const cls = typeof el.className === "string" && el.className ? `.${el.className.split(" ").join(".")}` : "";
  return `${el.tagName.toLowerCase()}${id}${cls}`;
}

function box(el: Element): ElementBox {
  return elementBox(el, describe(el));
}

/**
 * Every shown element that sticks out of its parent sideways, or out of the box of a parent that
 * is not the scrolling page column; and text cut inside its own box.
 */
function overflows(root: Element): { what: string; inside: string }[] {
  const out: { what: string; inside: string }[] = [];
  const slack = 0.5;
  for (const el of Array.from(root.querySelectorAll("*"))) {
    if (el.getClientRects().length === 0) continue;
    const parent = el.parentElement;
    if (!parent) continue;
    const a = box(el);
    const p = box(parent);
    const sideways = a.left < p.left - slack || a.right > p.right + slack;
    const down = parent !== root && (a.top < p.top - slack || a.bottom > p.bottom + slack);
    const cut = el instanceof HTMLElement && el.scrollWidth > el.clientWidth + 1 && getComputedStyle(el).overflowX !== "auto";
    if (sideways || down || cut) out.push({ what: JSON.stringify(a), inside: JSON.stringify(p) });
  }
  return out;
}

/** The box of what is drawn in a canvas (its opaque pixels), or none when nothing is. */
function drawnBox(canvas: HTMLCanvasElement): ElementBox | null {
  const g = canvas.getContext("2d");
  if (!g || canvas.hidden || canvas.width === 0) return null;
  const d = g.getImageData(0, 0, canvas.width, canvas.height).data;
  let [l, t, r, b] = [canvas.width, canvas.height, -1, -1];
  for (let y = 0; y < canvas.height; y++)
    for (let x = 0; x < canvas.width; x++)
      if (d[(y * canvas.width + x) * 4 + 3] !== 0) [l, t, r, b] = [Math.min(l, x), Math.min(t, y), Math.max(r, x), Math.max(b, y)];
  if (r < 0) return null;
  const box = canvas.getBoundingClientRect();
  const sx = box.width / canvas.width;
  const sy = box.height / canvas.height;
  return { what: "drawn", left: box.left + l * sx, top: box.top + t * sy, right: box.left + (r + 1) * sx, bottom: box.top + (b + 1) * sy };
}

/** Where each cell's text lies. */
function textBoxes(cells: Element): ElementBox[] {
  return Array.from(cells.children).map((cell) => {
    const range = document.createRange();
    range.selectNodeContents(cell);
    const r = range.getBoundingClientRect();
    return { what: cell.textContent ?? "", left: r.left, top: r.top, right: r.right, bottom: r.bottom };
  });
}

/** The nearest box around the element that scrolls sideways. */
function sidewaysScroller(el: Element): ElementBox | null {
  for (let e: Element | null = el.parentElement; e; e = e.parentElement) {
    if (getComputedStyle(e).overflowX === "auto") return box(e);
  }
  return null;
}

/** "fill" and the lists as JSON: fills them in as a user would type them, builds the ladder and opens every result. */
function fill(page: PlayPage, lists: { names?: string; prizes?: string; items?: string }): void {
  const set = (id: string, text: string | undefined) => {
    if (typeof text === "string") (document.getElementById(id) as HTMLTextAreaElement).value = text;
  };
  set("ladder-names", lists.names);
  set("ladder-prizes", lists.prizes);
  set("draw-items", lists.items);
  page.ladder.build((document.getElementById("ladder-names") as HTMLTextAreaElement).value, (document.getElementById("ladder-prizes") as HTMLTextAreaElement).value);
  page.ladder.revealAll();
  page.draw.show((document.getElementById("draw-items") as HTMLTextAreaElement).value);
}

async function dump(page: PlayPage): Promise<void> {
  const root = document.querySelector("main.play") as HTMLElement;
  const hero = document.getElementById("hero") as HTMLCanvasElement;
  const record = {
    tab: page.tab(),
    result: page.result(),
    language: currentLanguage,
    title: document.title,
    heroShape: page.hero.engine.shape,
    shape: page.prefs().shape,
    rolling: page.dice.rolling,
    rolls: page.dice.rolls,
    faces: page.dice.faces,
    picking: page.draw.running,
    walking: page.ladder.walk !== null,
    placeholders: ["ladder-names", "ladder-prizes", "draw-items"].map(
      (id) => (document.getElementById(id) as HTMLTextAreaElement).placeholder,
    ),
    viewport: { w: window.innerWidth, h: window.innerHeight },
    document: { w: document.documentElement.scrollWidth, h: document.documentElement.scrollHeight },
    column: { scrollW: root.scrollWidth, clientW: root.clientWidth },
    boxes: Object.fromEntries(
      ["hero", "dice-go", "ladder-new", "ladder-canvas", "dice-canvas", "result", "tabs"].map((id) => [id, box(document.getElementById(id) as Element)]),
    ),
    overflows: overflows(root),
    scroll: {
      document: document.scrollingElement?.scrollTop ?? 0,
      column: { top: root.scrollTop, height: root.scrollHeight, client: root.clientHeight },
    },
    ladderHint: box(document.getElementById("ladder-hint") as Element),
    ladderScroller: sidewaysScroller(document.getElementById("ladder-canvas") as Element),
    ladderBottom: Array.from(document.querySelectorAll("#ladder-bottom .cell")).map(box),
    token: drawnBox(document.getElementById("draw-token") as HTMLCanvasElement),
    drawTexts: textBoxes(document.getElementById("draw-cells") as Element),
  };
  await hostCommands.debugWrite("play-hero.png", hero.toDataURL("image/png"));
  await hostCommands.debugWrite("play.json", JSON.stringify(record, null, 2));
}

export async function listenPlayDebug(page: PlayPage): Promise<void> {
  if (!(await hostCommands.debugEnabled())) return;
  await listenPayload("debug", (payload) => {
    if (payload === "dump") fireAndForget(dump(page));
    else if (payload === "pick") page.draw.pick((document.getElementById("draw-items") as HTMLTextAreaElement).value);
    else if (typeof payload === "string" && payload.startsWith("fill ")) fill(page, JSON.parse(payload.slice(5)) as Record<string, string>);
  });
}
