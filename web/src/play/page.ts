// The play page wired to its DOM: the three games, the tabs, the hero, the stored lists and the
// preferences the pet window sends.

import { currentColors, setColor } from "../core/palette";
import { SHAPES, type ShapeId } from "../core/pose";
import { fireAndForget } from "../shared/fire-and-forget";
import { setTitle as setWindowTitle } from "../shared/facilities/window";
import { emitToWindow, inShell, listenPayload } from "../shared/host";
import { PREF_DEFAULTS, type PrefValues } from "../shared/prefs";
import { applyTexts, setLanguage, STRINGS } from "../shared/strings";
import { showBitmap } from "./canvas";
import { diceBitmap, DiceGame, DICE_SCALE } from "./dice";
import { DrawGame } from "./draw-game";
import { Hero } from "./hero";
import { LadderGame } from "./ladder-game";
import { COLUMN_W } from "./ladder";
import { pageRandom } from "./random";
import { pageStorage, readStored, writeStored } from "./stored";
import { initialTab, isPlayTab, PLAY_TABS, type PlayTab } from "./tabs";
import { BOARD_SCALE, tokenBitmap } from "./walker";

const HERO_INTERVAL = 1000 / 12;
// From the draw board's top-left corner: the token's feet stand 4 px inside the cell's top.
const TOKEN_HALF_W = 48;
const TOKEN_RISE = 70;

function byId<T extends HTMLElement>(id: string): T {
  return document.getElementById(id) as T;
}

export interface PlayPage {
  ladder: LadderGame;
  draw: DrawGame;
  dice: DiceGame;
  hero: Hero;
  tab(): PlayTab;
  result(): string;
  prefs(): PrefValues;
}

export async function startPlay(): Promise<PlayPage> {
  const result = byId<HTMLElement>("result");
  const names = byId<HTMLTextAreaElement>("ladder-names");
  const prizes = byId<HTMLTextAreaElement>("ladder-prizes");
  const items = byId<HTMLTextAreaElement>("draw-items");
  const ladderTop = byId<HTMLElement>("ladder-top");
  const ladderBottom = byId<HTMLElement>("ladder-bottom");
  const ladderCanvas = byId<HTMLCanvasElement>("ladder-canvas");
  const drawBoard = document.querySelector(".draw-board") as HTMLElement;
  const drawCells = byId<HTMLElement>("draw-cells");
  const token = byId<HTMLCanvasElement>("draw-token");
  const diceCanvas = byId<HTMLCanvasElement>("dice-canvas");
  const heroCanvas = byId<HTMLCanvasElement>("hero");
  const tabButtons = Array.from(document.querySelectorAll<HTMLButtonElement>("#tabs [data-tab]"));
  const countButtons = Array.from(document.querySelectorAll<HTMLButtonElement>("#dice-count [data-count]"));

  let copy: PrefValues = { ...PREF_DEFAULTS };
  let shown: PlayTab = "ladder";
  const shape = (): ShapeId => ((SHAPES as readonly string[]).includes(copy.shape) ? (copy.shape as ShapeId) : "tovri");

  const heroCtx = heroCanvas.getContext("2d");
  const hero = new Hero((frame) => heroCtx?.putImageData(new ImageData(new Uint8ClampedArray(frame.data), frame.width, frame.height), 0, 0));
  heroCanvas.addEventListener("click", () => hero.engine.clicked());

  const world = {
    random: pageRandom,
    now: () => performance.now(),
    requestFrame: (run: () => void) => requestAnimationFrame(run),
    cancelFrame: (handle: number) => cancelAnimationFrame(handle),
    later: (ms: number, run: () => void) => void setTimeout(run, ms),
    showResult: (text: string) => {
      result.textContent = text;
      if (text !== "") fireAndForget(emitToWindow("pet", "action", { type: "say", text }));
    },
    jump: () => hero.engine.clicked(),
  };

  const ladder = new LadderGame(world, {
    render: (game) => {
      ladderTop.replaceChildren();
      ladderBottom.replaceChildren();
      if (!game.plan) {
        ladderCanvas.hidden = true;
        return;
      }
      ladderCanvas.hidden = false;
      const cols = game.plan.cols;
      for (const row of [ladderTop, ladderBottom]) {
        row.style.gridTemplateColumns = `repeat(${cols}, 1fr)`;
        row.style.width = `${COLUMN_W * BOARD_SCALE * cols}px`;
      }
      game.names.forEach((name, i) => {
        const cell = document.createElement("button");
        cell.type = "button";
        cell.className = "cell";
        cell.textContent = name;
        cell.setAttribute("aria-pressed", String(game.pairs.has(i)));
        cell.addEventListener("click", () => game.walkFrom(i));
        ladderTop.append(cell);
      });
      game.results.forEach((text, i) => {
        const cell = document.createElement("div");
        const open = game.opened(i);
        cell.className = open ? "cell prize open" : "cell prize";
        cell.textContent = open ? text : "?";
        ladderBottom.append(cell);
      });
      drawLadderBoard(game);
    },
    drawBoard: (game) => drawLadderBoard(game),
  });
  function drawLadderBoard(game: LadderGame): void {
    const picture = game.boardPicture(shape(), currentColors.body);
    if (picture) showBitmap(ladderCanvas, picture);
  }

  const drawToken = (raised: boolean) => showBitmap(token, tokenBitmap(shape(), raised));
  const draw = new DrawGame(world, {
    renderItems: (list, highlight) => {
      drawCells.replaceChildren(
        ...list.map((text, i) => {
          const cell = document.createElement("div");
          cell.className = i === highlight ? "cell on" : "cell";
          cell.textContent = text;
          return cell;
        }),
      );
    },
    drawToken,
    placeToken: (index) => {
      const cell = drawCells.children[index] as HTMLElement | undefined;
      token.hidden = false;
      if (!cell) return;
      const board = drawBoard.getBoundingClientRect();
      const box = cell.getBoundingClientRect();
      const x = Math.round(box.left - board.left + drawBoard.scrollLeft + box.width / 2 - TOKEN_HALF_W);
      const y = Math.round(box.top - board.top + drawBoard.scrollTop - TOKEN_RISE);
      token.style.transform = `translate(${x}px, ${y}px)`;
    },
    hideToken: () => {
      token.hidden = true;
    },
  });

  const dice = new DiceGame(world, {
    showFaces: (faces) => showBitmap(diceCanvas, diceBitmap(faces), DICE_SCALE),
    markCount: (count) => {
      for (const b of countButtons) b.setAttribute("aria-checked", String(Number(b.dataset.count) === count));
    },
  });

  function showTab(id: PlayTab): void {
    shown = id;
    for (const tab of PLAY_TABS) byId<HTMLElement>(`panel-${tab}`).hidden = tab !== id;
    for (const b of tabButtons) b.setAttribute("aria-checked", String(b.dataset.tab === id));
    // A canvas shown again after the window changed size while it was hidden can stay blank in
    // WebKitGTK until the next input; drawn once more, it shows at once.
    if (id === "ladder") drawLadderBoard(ladder);
    if (id === "dice" && dice.faces.length > 0) showBitmap(diceCanvas, diceBitmap(dice.faces), DICE_SCALE);
    world.showResult("");
  }

  function applyPlayTexts(): void {
    setLanguage(copy.language);
    applyTexts();
    document.title = STRINGS.playTitle;
    if (inShell) fireAndForget(setWindowTitle(STRINGS.playTitle));
    names.placeholder = STRINGS.play.namesHint;
    prizes.placeholder = STRINGS.play.prizesHint;
    items.placeholder = STRINGS.play.itemsHint;
    byId<HTMLElement>("draw-go").textContent = STRINGS.play.pick;
    byId<HTMLElement>("dice-go").textContent = STRINGS.play.roll;
  }

  function onPrefs(payload: unknown): void {
    if (payload === null || typeof payload !== "object" || Array.isArray(payload)) return;
    const next = { ...PREF_DEFAULTS, ...(payload as Partial<PrefValues>) };
    const changed = next.language !== copy.language || next.color !== copy.color || next.shape !== copy.shape;
    copy = next;
    if (!changed) return;
    setColor(copy.color);
    applyPlayTexts();
    if (hero.engine.shape !== shape()) hero.setShape(shape());
    else hero.repaint();
    ladder.render();
    drawToken(false);
  }

  // The texts that stand in a blank field are only shown, never stored.
  const store = pageStorage();
  for (const [key, area] of [
    ["play.names", names],
    ["play.prizes", prizes],
    ["play.items", items],
  ] as const) {
    area.value = readStored(store, key);
    area.addEventListener("input", () => writeStored(store, key, area.value));
  }

  setColor(copy.color);
  hero.setShape(shape());
  applyPlayTexts();
  showTab(initialTab(location.search));
  dice.showFresh();
  drawToken(false);
  for (const [area, hint] of [
    [names, STRINGS.play.namesHint],
    [prizes, STRINGS.play.prizesHint],
    [items, STRINGS.play.itemsHint],
  ] as const) {
    if (area.value.trim() === "") area.value = hint;
  }
  ladder.build(names.value, prizes.value);
  draw.show(items.value);

  for (const b of tabButtons) b.addEventListener("click", () => isPlayTab(b.dataset.tab) && showTab(b.dataset.tab));
  for (const b of countButtons) b.addEventListener("click", () => dice.setCount(Number(b.dataset.count)));
  byId<HTMLElement>("ladder-new").addEventListener("click", () => ladder.build(names.value, prizes.value));
  byId<HTMLElement>("ladder-all").addEventListener("click", () => ladder.revealAll());
  byId<HTMLElement>("draw-go").addEventListener("click", () => draw.pick(items.value));
  byId<HTMLElement>("dice-go").addEventListener("click", () => dice.roll());
  (window as { tovriTab?: (id: unknown) => void }).tovriTab = (id) => {
    if (isPlayTab(id)) showTab(id);
  };
  setInterval(() => hero.tick(), HERO_INTERVAL);

  // Listening before the hello, so the answer it brings is not missed.
  await listenPayload("prefs", onPrefs);
  fireAndForget(emitToWindow("pet", "play-hello", null));

  return {
    ladder,
    draw,
    dice,
    hero,
    tab: () => shown,
    result: () => result.textContent ?? "",
    prefs: () => copy,
  };
}
