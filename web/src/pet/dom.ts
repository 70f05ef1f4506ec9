// The page's DOM parts behind the small views the pet's operations use.

import { Bitmap } from "../core/bitmap";
import type { Bubble } from "../core/engine";
import { inShell } from "../shared/host";
import type { BubbleView, CanvasView, SoundPlayer } from "./pet";
import { changedBox } from "./damage";
import { soundPlayers, type AudioOut } from "./sounds";
import { SOUND_FILES, SOUND_VOLUME } from "./window";

function imageData(b: Bitmap): ImageData {
  return new ImageData(new Uint8ClampedArray(b.data), b.width, b.height);
}

function pictureCanvas(b: Bitmap): { canvas: HTMLCanvasElement; ctx: CanvasRenderingContext2D } {
  const canvas = document.createElement("canvas");
  canvas.width = b.width;
  canvas.height = b.height;
  const ctx = canvas.getContext("2d") as CanvasRenderingContext2D;
  ctx.putImageData(imageData(b), 0, 0);
  return { canvas, ctx };
}

export function canvasView(canvas: HTMLCanvasElement): CanvasView {
  const ctx = canvas.getContext("2d") as CanvasRenderingContext2D;
  // What the canvas holds: the frame drawn last.
  let shown: ImageData | null = null;
  return {
    // A plain copy of the frame's pixels, no blending with what was there, of the part that changed.
    paint: (frame) => {
      if (!shown || shown.width !== frame.width || shown.height !== frame.height) {
        shown = imageData(frame);
        ctx.putImageData(shown, 0, 0);
        return;
      }
      const box = changedBox(shown.data, frame.data, frame.width);
      if (!box) return;
      shown.data.set(frame.data);
      ctx.putImageData(shown, 0, 0, box.x, box.y, box.w, box.h);
    },
    setShownSize: (w, h) => {
      canvas.style.width = `${w}px`;
      canvas.style.height = `${h}px`;
    },
    origin: () => {
      const r = canvas.getBoundingClientRect();
      return { x: r.left, y: r.top };
    },
    setLabel: (text) => canvas.setAttribute("aria-label", text),
    setCursor: (png, x, y, fallback) => {
      canvas.style.cursor = `url("${png}") ${x} ${y}, ${fallback}`;
    },
    encodePng: (picture) => pictureCanvas(picture).canvas.toDataURL("image/png"),
    encodeDump: (picture: Bitmap, bubble: Bubble | null) => {
      const { canvas: c, ctx: g } = pictureCanvas(picture);
      if (bubble) {
        g.fillStyle = "#fff";
        g.fillRect(2, 2, 140, 38);
        g.fillStyle = "#13212c";
        g.font = '12px "Galmuri11"';
        g.fillText(bubble.caption ?? "", 6, 16);
        g.fillText(bubble.text, 6, 33);
      }
      return c.toDataURL("image/png");
    },
  };
}

export function bubbleView(el: HTMLElement): BubbleView {
  const cap = el.querySelector(".cap") as HTMLElement;
  const txt = el.querySelector(".txt") as HTMLElement;
  let tip = 0;
  return {
    show: (caption, text) => {
      cap.textContent = caption;
      cap.hidden = caption === "";
      txt.textContent = text;
      el.hidden = false;
    },
    hide: () => {
      el.hidden = true;
    },
    get shown() {
      return !el.hidden;
    },
    size: (maxWidth) => {
      const max = `${Math.max(0, maxWidth)}px`;
      if (el.style.maxWidth !== max) el.style.maxWidth = max;
      return { w: el.offsetWidth, h: el.offsetHeight };
    },
    place: (left, top, at) => {
      tip = at;
      el.style.left = `${left}px`;
      el.style.top = `${top}px`;
      el.style.setProperty("--tip", `${at}px`);
    },
    box: () => (el.hidden ? null : { left: el.offsetLeft, top: el.offsetTop, w: el.offsetWidth, h: el.offsetHeight, tip }),
  };
}

/** Web Audio on the page's own context, at the sounds' volume. */
function webAudioOut(): AudioOut<AudioBuffer> {
  const context = new AudioContext();
  const volume = context.createGain();
  volume.gain.value = SOUND_VOLUME;
  volume.connect(context.destination);
  return {
    resume: () => context.resume(),
    suspend: () => context.suspend(),
    decode: (bytes) => context.decodeAudioData(bytes),
    start: (buffer, ended) => {
      const source = context.createBufferSource();
      source.buffer = buffer;
      source.connect(volume);
      source.onended = () => {
        source.disconnect();
        ended();
      };
      source.start();
      return { stop: () => source.stop() };
    },
  };
}

async function fetchBytes(file: string): Promise<ArrayBuffer> {
  const response = await fetch(file);
  if (!response.ok) throw new Error(`${file}: ${response.status}`);
  return response.arrayBuffer();
}

/** The four sound players, made when the page loads; their output and bytes once `when` settles. */
export function makeSounds(when: Promise<unknown>): Record<string, SoundPlayer> {
  return soundPlayers(SOUND_FILES, fetchBytes, webAudioOut, when);
}

// A page that never paints (its window not shown) goes on after this long.
const PAINT_WAIT_LIMIT_MS = 1000;

/** A moment once `begin` has been called and the page has painted since. */
export function afterNextPaint(): { begin: () => void; done: Promise<void> } {
  let begin: () => void = () => {};
  const done = new Promise<void>((resolve) => {
    begin = () => {
      // A frame's callbacks run just before it is painted, and the next frame's only once that
      // paint has reached the window.
      requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(resolve, 0)));
      setTimeout(resolve, PAINT_WAIT_LIMIT_MS);
    };
  });
  return { begin, done };
}

/**
 * The yes-or-no question before asking for the keyboard permission. Only hosts that need that
 * permission reach it; the desktop shell has no dialog facility yet, so there it answers no.
 */
export async function askQuestion(body: string, title: string): Promise<boolean> {
  if (inShell) return false;
  try {
    return window.confirm(`${title}\n\n${body}`);
  } catch {
    return false;
  }
}
