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
  };
  await hostCommands.debugWrite("play-hero.png", hero.toDataURL("image/png"));
  await hostCommands.debugWrite("play.json", JSON.stringify(record, null, 2));
}

export async function listenPlayDebug(page: PlayPage): Promise<void> {
  if (!(await hostCommands.debugEnabled())) return;
  await listenPayload("debug", (payload) => {
    if (payload === "dump") fireAndForget(dump(page));
  });
}
