// The finished pet and its 48 x 44 frame: feet, shading, highlight, outline and face on the raw
// body layers, then shadow, rope, keyboard prop and particles. Also the small pictures made from
// the same parts: the paw cursor, the tray silhouette and the row where the head begins.

import { Bitmap, round, scratch } from "./bitmap";
import { bodyFrame, type BodyLayers, FRAME_H, FRAME_W, PIXELS_PER_UNIT, rasterizeBody } from "./body";
import { drawFace, eyePositions } from "./face";
import { currentColors, type LiveColors, PALETTE } from "./palette";
import { particleBitmap } from "./particles";
import { makePose, type Particle, type Pose } from "./pose";

// Walking feet by `step`: stride (times `face`) and the lift of each foot.
const STRIDE = [0, 2, 0, -2];
const LEFT_LIFT = [0, 1, 0, 0];
const RIGHT_LIFT = [0, 0, 0, 1];

export const PAW_CURSOR = Object.freeze([
  ".##..##..##.",
  ".##..##..##.",
  "............",
  "..########..",
  ".##########.",
  ".##########.",
  "..########..",
  "...######...",
]);

/** Shades the right and bottom edges of every filled area: light falls from the upper left. */
export function shadeEdges(bitmap: Bitmap): void {
  const { width: w, height: h, data: d } = bitmap;
  const rows = Math.min(h, FRAME_H);
  const cols = Math.min(w, FRAME_W);
  const edge = scratch(rows * cols);
  let n = 0;
  for (let y = 0; y < rows; y++) {
    for (let x = 0; x < cols; x++) {
      const i = (y * w + x) * 4;
      if (d[i + 3] === 0) continue;
      if (x + 1 >= w || d[i + 7] === 0 || y + 1 >= h || d[i + w * 4 + 3] === 0) edge[n++] = i;
    }
  }
  const [r, g, b, a] = currentColors.shade;
  for (let k = 0; k < n; k++) {
    const i = edge[k];
    d[i] = r;
    d[i + 1] = g;
    d[i + 2] = b;
    d[i + 3] = a;
  }
}

/** The raw layers with the feet filled into the body layer. */
function layersWithFeet(pose: Pose): BodyLayers {
  const layers = rasterizeBody(pose);
  const body = layers.body;
  const fx = 24 + pose.dx;
  const fy = 36 + pose.dy;
  const colour = currentColors.body;
  if (pose.step >= 0) {
    const step = pose.step % 4;
    const k = STRIDE[step] * pose.face;
    body.fill(fx - 5 + k, fy - LEFT_LIFT[step], 4, 3, colour);
    body.fill(fx + 1 - k, fy - RIGHT_LIFT[step], 4, 3, colour);
  } else if (pose.climb >= 0) {
    const k = pose.climb % 2;
    body.fill(fx - 4 - k, fy, 3, 2, colour);
    body.fill(fx + 1 + k, fy, 3, 2, colour);
  } else if (pose.paws === "feet" || pose.paws === "dangle") {
    const height = pose.paws === "feet" ? 2 : 3;
    body.fill(fx - 5, fy, 3, height, colour);
    body.fill(fx + 2, fy, 3, height, colour);
  }
  return layers;
}

/** Body and overlaid ears in their colours, nothing else. */
function bareSilhouette(layers: BodyLayers): Bitmap {
  const bare = layers.body.crop(0, 0, FRAME_W, FRAME_H);
  bare.draw(layers.overlay);
  return bare;
}

function finishBody(layers: BodyLayers, pose: Pose): Bitmap {
  const body = layers.body;
  shadeEdges(body);
  if (pose.h >= 12) {
    const { cx, cy, sx, sy } = bodyFrame(pose);
    const hx = round(cx - (19 / 44) * PIXELS_PER_UNIT * sx);
    const hy = round(cy - (23 / 44) * PIXELS_PER_UNIT * sy);
    const light = currentColors.light;
    body.recolor(hx, hy, light);
    body.recolor(hx + 1, hy - 1, light);
    body.recolor(hx - 1, hy + 1, light);
  }
  // Inner ears replace the body colour, shading included, wherever the body is filled.
  const inner = layers.inner.data;
  const d = body.data;
  const [r, g, b, a] = PALETTE.earInner;
  for (let i = 3; i < inner.length; i += 4) {
    if (inner[i] > 0 && d[i] > 0) {
      d[i - 3] = r;
      d[i - 2] = g;
      d[i - 1] = b;
      d[i] = a;
    }
  }
  body.outline(PALETTE.ink);
  const overlay = layers.overlay;
  if (overlay.bounds() !== null) {
    shadeEdges(overlay);
    overlay.outline(PALETTE.ink);
    body.draw(overlay);
  }
  drawFace(body, pose);
  return body;
}

/** The body with feet and face, or with `finished` false the bare silhouette. */
export function renderBody(pose: Pose, finished = true): Bitmap {
  const layers = layersWithFeet(pose);
  return finished ? finishBody(layers, pose) : bareSilhouette(layers);
}

/** Two ground rows that narrow as the pet rises. */
export function drawShadow(bitmap: Bitmap, pose: Pose): void {
  const lift = Math.max(0, -pose.dy);
  const r = Math.max(3, Math.floor(pose.w / 2) - 1 - Math.floor(lift / 2));
  const x0 = 24 + pose.dx;
  bitmap.fill(x0 - r, 38, 2 * r, 1, PALETTE.shadow);
  bitmap.fill(x0 - r + 2, 39, Math.max(0, 2 * r - 4), 1, PALETTE.shadow);
}

/** Key k of row n sits at (14 + 2k, 35 + n) and is numbered n * 11 + k. */
export function keyboardProp(litKey: number): Bitmap {
  const b = new Bitmap(FRAME_W, FRAME_H);
  b.fill(12, 34, 24, 4, PALETTE.keyboard);
  b.fill(12, 34, 24, 1, PALETTE.keyboardTop);
  b.fill(12, 37, 24, 1, PALETTE.keyboardShade);
  for (let n = 0; n < 2; n++) {
    for (let k = 0; k < 11; k++) b.set(14 + 2 * k, 35 + n, n * 11 + k === litKey ? currentColors.body : PALETTE.keyboardKey);
  }
  b.outline(PALETTE.ink);
  return b;
}

/** The two typing paws; the pressed one sits a row lower. */
export function keyboardPaws(pawDown: number): Bitmap {
  const b = new Bitmap(FRAME_W, FRAME_H);
  [17, 28].forEach((x, i) => {
    const top = 32 + (pawDown === i ? 1 : 0);
    b.fill(x, top, 3, 2, currentColors.body);
    b.fill(x, top + 1, 3, 1, currentColors.shade);
  });
  b.outline(PALETTE.ink);
  return b;
}

/** The rope from the top of the frame down to the head, with marks that move as the pet climbs. */
export function drawRope(bitmap: Bitmap, pose: Pose): void {
  ropeTo(bitmap, pose, headTopRow(renderBody(pose, false)));
}

function ropeTo(bitmap: Bitmap, pose: Pose, t: number): void {
  const x = 24 + pose.dx;
  for (let y = 0; y <= t - 2; y++) bitmap.set(x, y, PALETTE.ink);
  for (let y = (pose.climb % 3) + 1; y < t - 2; y += 4) bitmap.set(x - 1, y, PALETTE.ink);
}

/**
 * All that `renderFrame` draws from besides the live colours: the pose's text form and each
 * particle's kind at the pixel it is drawn on. Equal keys give equal frames.
 */
export function frameKey(pose: Pose, particles: readonly Particle[] = []): string {
  let key = JSON.stringify(pose);
  for (const p of particles) key += `|${p.kind} ${round(p.x)} ${round(p.y)}`;
  return key;
}

export function renderFrame(pose: Pose, particles: readonly Particle[] = []): Bitmap {
  const frame = renderScene(pose);
  drawParticles(frame, particles);
  return frame;
}

/** The frame without its particles: shadow, rope, body and keyboard. */
function renderScene(pose: Pose): Bitmap {
  const frame = new Bitmap(FRAME_W, FRAME_H);
  // Set straight into the empty frame, so the shadow keeps its translucency.
  if (pose.shadow) drawShadow(frame, pose);
  const layers = layersWithFeet(pose);
  // The rope reaches the bare silhouette's head; one rasterisation serves both.
  if (pose.climb >= 0) ropeTo(frame, pose, headTopRow(bareSilhouette(layers)));
  frame.draw(finishBody(layers, pose));
  if (pose.paws === "keyboard") {
    frame.draw(keyboardProp(pose.litKey));
    frame.draw(keyboardPaws(pose.pawDown));
  }
  return frame;
}

function drawParticles(frame: Bitmap, particles: readonly Particle[]): void {
  for (const particle of particles) frame.draw(particleBitmap(particle.kind), round(particle.x), round(particle.y));
}

/**
 * `renderFrame` that keeps its last frame without particles: while only the particles move (a
 * sleeping pet's "z" drifts several pixels a second, its pose about once a second) a new frame is
 * that picture copied with the particles drawn over it, instead of the whole pet rasterised anew.
 * The frames take turns in two buffers, so painting allocates nothing: a frame it gives is drawn
 * over by the next but one.
 */
export class FrameRenderer {
  private scene: Bitmap | null = null;
  private sceneKey = "";
  private readonly sceneColors: LiveColors = { ...currentColors };
  private readonly buffers = [new Bitmap(FRAME_W, FRAME_H), new Bitmap(FRAME_W, FRAME_H)];
  private turn = 0;

  render(pose: Pose, particles: readonly Particle[] = []): Bitmap {
    const key = JSON.stringify(pose);
    const c = this.sceneColors;
    const same = c.body === currentColors.body && c.light === currentColors.light && c.shade === currentColors.shade && c.ear === currentColors.ear;
    if (this.scene === null || key !== this.sceneKey || !same) {
      this.scene = renderScene(pose);
      this.sceneKey = key;
      Object.assign(c, currentColors);
    }
    this.turn = 1 - this.turn;
    const frame = this.buffers[this.turn];
    frame.data.set(this.scene.data);
    drawParticles(frame, particles);
    return frame;
  }
}

/** The paw-shaped pointer: ink toes and pad on a white outline. */
export function cursorBitmap(): Bitmap {
  const b = new Bitmap(14, 10);
  b.stamp(PAW_CURSOR, 1, 1, PALETTE.ink);
  b.outline(PALETTE.white);
  return b;
}

/** First row with a nearly opaque pixel in columns 14..33; 19 when there is none. */
export function headTopRow(bitmap: Bitmap): number {
  for (let y = 0; y < bitmap.height; y++) {
    for (let x = 14; x <= 33; x++) if (bitmap.alpha(x, y) > 200) return y;
  }
  return 19;
}

/** The body's silhouette with eye holes, at the largest size that fits an icon, cropped. */
export function traySilhouette(shape: string): Bitmap {
  for (let s = 12; ; s--) {
    const pose = makePose({ w: s, h: s, paws: "none", shape: shape as Pose["shape"] });
    const b = renderBody(pose, false);
    const eyes = eyePositions(pose);
    for (const eye of [eyes.left, eyes.right]) {
      b.clear(eye.x, eye.y + 1);
      b.clear(eye.x + 1, eye.y + 1);
      b.clear(eye.x, eye.y + 2);
      b.clear(eye.x + 1, eye.y + 2);
    }
    const bounds = b.bounds();
    if (bounds === null) return b;
    if (bounds.h <= 15 || s <= 8) return b.crop(bounds.x, bounds.y, bounds.w, bounds.h);
  }
}
