// The pet window's page: builds the pet from the DOM and the host bridge, registers every
// listener, then starts.

import { FRAME_H, FRAME_W } from "../core/body";
import { fireAndForget } from "../shared/fire-and-forget";
import { emitToWindow, hostCommands, inShell, listenPayload, petWindow } from "../shared/host";
import { afterNextPaint, askQuestion, bubbleView, canvasView, makeSounds } from "./dom";
import { listenAll, listenDebug } from "./events";
import { bubbleClick, contextMenu, pressDown, pressMove, pressUp, type PointerInput } from "./input";
import { PetMovement } from "./movement";
import { createPet } from "./pet";
import { startPet } from "./startup";
import { PetTimekeeping } from "./timekeeping";
import { jsonGetter } from "./weather-service";
import { shellSurfaces } from "./surfaces";
import { shellTray } from "./tray";
import { PetUpdates } from "./updates";
import "./style.css";

const canvas = document.getElementById("pet") as HTMLCanvasElement;
canvas.width = FRAME_W;
canvas.height = FRAME_H;
const stage = document.getElementById("stage") as HTMLElement;
const bubbleEl = document.getElementById("bubble") as HTMLElement;

// What the first frame does not need waits until it has been painted: making the audio output and
// decoding the bubble's font each hold the page's thread for a while.
const firstPaint = afterNextPaint();

const pet = createPet({
  host: hostCommands,
  win: petWindow,
  emit: emitToWindow,
  listen: listenPayload,
  inShell,
  canvas: canvasView(canvas),
  bubble: bubbleView(bubbleEl),
  sounds: makeSounds(firstPaint.done),
  devicePixelRatio: () => window.devicePixelRatio || 1,
  monotonic: () => performance.now(),
  clock: () => new Date(),
  later: (ms, run) => void window.setTimeout(run, ms),
  every: (ms, run) => void window.setInterval(run, ms),
  showStage: () => {
    stage.hidden = false;
  },
  shiftStage: (x, y) => {
    stage.style.transform = x === 0 && y === 0 ? "" : `translate(${x}px, ${y}px)`;
  },
  ask: (body, title) => askQuestion(body, title),
  makeTimekeeping: (p) => new PetTimekeeping(p, jsonGetter((url, init) => fetch(url, init), p.later)),
  makeMovement: (p) => new PetMovement(p),
});
pet.tray = shellTray(pet, shellSurfaces);
pet.updates = new PetUpdates(pet);

function pointer(ev: PointerEvent): PointerInput {
  return { button: ev.button, screenX: ev.screenX, screenY: ev.screenY, time: ev.timeStamp };
}

document.addEventListener("contextmenu", (ev) => ev.preventDefault());
canvas.addEventListener("contextmenu", () => contextMenu(pet));
canvas.addEventListener("pointerdown", (ev) => {
  if (pressDown(pet, pointer(ev))) canvas.setPointerCapture(ev.pointerId);
});
canvas.addEventListener("pointermove", (ev) => fireAndForget(pressMove(pet, pointer(ev))));
canvas.addEventListener("pointerup", () => fireAndForget(pressUp(pet)));
bubbleEl.addEventListener("pointerup", () => bubbleClick(pet));

// The bubble's font loads when first used, and a bubble laid out before it has loaded is
// measured with another font's widths: load it right after the first frame.
fireAndForget(firstPaint.done.then(() => document.fonts?.load('12px "Galmuri11"')));

listenAll(pet);
const started = startPet(pet);
listenDebug(pet);
fireAndForget(started);
started.then(firstPaint.begin, firstPaint.begin);
