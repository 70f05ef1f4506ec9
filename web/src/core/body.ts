// Body geometry: each shape is a closed curve (radius by angle about the body centre) plus ears
// made of ellipses and triangles. Turns a pose into the raw silhouette layers of the frame.

import { Bitmap } from "./bitmap";
import { currentColors, PALETTE } from "./palette";
import type { Pose, ShapeId } from "./pose";

/** One body unit is this many pixels at scale 1. */
export const PIXELS_PER_UNIT = 10;
export const RADIUS_SAMPLES = 200;
export const FRAME_W = 48;
export const FRAME_H = 44;

const TAU = Math.PI * 2;

export function superellipseRadius(theta: number, a: number, b: number, p: number): number {
  return (Math.abs(Math.cos(theta) / a) ** p + Math.abs(Math.sin(theta) / b) ** p) ** (-1 / p);
}

/** α - β brought into [-π, π]. */
export function angleDelta(alpha: number, beta: number): number {
  let d = alpha - beta;
  while (d > Math.PI) d -= TAU;
  while (d < -Math.PI) d += TAU;
  return d;
}

function cheek(delta: number): number {
  return Math.exp(-(delta * delta) / (2 * 0.35 * 0.35));
}

/** Radius in body units; angles turn clockwise on screen from +x. Unknown shapes have none. */
export function shapeRadius(shape: string, theta: number): number {
  switch (shape) {
    case "tovri":
      return superellipseRadius(theta, 1.06, 0.94, 2.5) + 0.17 * Math.max(0, Math.cos(theta + Math.PI / 2 - 0.14)) ** 16;
    case "dog":
      return superellipseRadius(theta, 1.04, 0.95, 2.4);
    case "cat":
      return superellipseRadius(theta, 1.1, 0.9, 2.7);
    case "hamster":
      return (
        superellipseRadius(theta, 1.12, 0.92, 2.3) +
        0.12 * cheek(angleDelta(theta, 0.5)) +
        0.12 * cheek(angleDelta(theta, Math.PI - 0.5))
      );
    case "rabbit":
      return superellipseRadius(theta, 1, 0.96, 2.3);
    case "bear":
      return superellipseRadius(theta, 1.08, 0.94, 2.6);
    case "chick":
      return superellipseRadius(theta, 1.04, 0.96, 2.4) + 0.12 * Math.max(0, Math.cos(theta + Math.PI / 2 + 0.16)) ** 40;
    default:
      return 0;
  }
}

const radiusTables = new Map<string, Float64Array>();

/** Sample 0 points straight up; samples run clockwise on screen. Kept per shape. */
export function radiusTable(shape: string): Float64Array {
  let table = radiusTables.get(shape);
  if (table === undefined) {
    table = new Float64Array(RADIUS_SAMPLES);
    for (let n = 0; n < RADIUS_SAMPLES; n++) table[n] = shapeRadius(shape, -Math.PI / 2 + (n * TAU) / RADIUS_SAMPLES);
    radiusTables.set(shape, table);
  }
  return table;
}

export interface Point {
  x: number;
  y: number;
}

export interface EllipseEar {
  kind: "ellipse";
  cx: number;
  cy: number;
  rx: number;
  ry: number;
  rot: number;
  /** Drawn over the head in the ear colour instead of belonging to the silhouette. */
  overlay?: true;
  inner?: { rx: number; ry: number; dy: number };
  ax: number;
  ay: number;
}

export interface TriangleEar {
  kind: "triangle";
  pts: readonly [Point, Point, Point];
  inner?: true;
  ax: number;
  ay: number;
}

export type Ear = EllipseEar | TriangleEar;

/** The ears on the left of the screen, in body units; each is mirrored for the right side. */
export const EARS: Readonly<Record<ShapeId, readonly Ear[]>> = Object.freeze({
  tovri: [],
  dog: [{ kind: "ellipse", cx: -0.9, cy: -0.52, rx: 0.26, ry: 0.38, rot: 0.62, overlay: true, ax: -0.64, ay: -0.86 }],
  cat: [
    {
      kind: "triangle",
      pts: [
        { x: -1, y: -0.3 },
        { x: -0.82, y: -1.3 },
        { x: -0.26, y: -0.82 },
      ],
      inner: true,
      ax: -0.64,
      ay: -0.56,
    },
  ],
  hamster: [
    { kind: "ellipse", cx: -0.68, cy: -0.8, rx: 0.27, ry: 0.27, rot: 0, inner: { rx: 0.13, ry: 0.13, dy: 0.02 }, ax: -0.6, ay: -0.6 },
  ],
  rabbit: [
    { kind: "ellipse", cx: -0.38, cy: -1.36, rx: 0.22, ry: 0.62, rot: 0.16, inner: { rx: 0.09, ry: 0.42, dy: 0.06 }, ax: -0.34, ay: -0.8 },
  ],
  bear: [{ kind: "ellipse", cx: -0.68, cy: -0.9, rx: 0.33, ry: 0.33, rot: 0, ax: -0.56, ay: -0.66 }],
  chick: [],
});

export function mirrorEar(ear: Ear): Ear {
  if (ear.kind === "ellipse") return { ...ear, cx: -ear.cx, ax: -ear.ax, rot: -ear.rot };
  const [p0, p1, p2] = ear.pts;
  return {
    ...ear,
    ax: -ear.ax,
    pts: [
      { x: -p0.x, y: p0.y },
      { x: -p1.x, y: p1.y },
      { x: -p2.x, y: p2.y },
    ],
  };
}

const earLists = new Map<string, readonly Ear[]>();

/** Each ear followed by its mirror: even positions are left ears. */
export function earList(shape: string): readonly Ear[] {
  let list = earLists.get(shape);
  if (list === undefined) {
    const ears = Object.hasOwn(EARS, shape) ? EARS[shape as ShapeId] : [];
    list = ears.flatMap((ear) => [ear, mirrorEar(ear)]);
    earLists.set(shape, list);
  }
  return list;
}

/** Weight 0..1 of the target shape: cubic ease in and out over the morph. */
export function morphEase(pose: Pose): number {
  if (pose.morphFrom === null) return 1;
  const t = Math.min(100, Math.max(0, pose.morph)) / 100;
  return t < 0.5 ? 4 * t * t * t : 1 - (2 - 2 * t) ** 3 / 2;
}

interface RadiusBlend {
  from: Float64Array;
  to: Float64Array;
  e: number;
  /** Wobble amplitude, 0.035 sin(π e). */
  amp: number;
}

function radiusBlend(pose: Pose): RadiusBlend {
  const e = morphEase(pose);
  return { from: radiusTable(pose.morphFrom ?? pose.shape), to: radiusTable(pose.shape), e, amp: 0.035 * Math.sin(Math.PI * e) };
}

// Below this the wobble factor 1 + amp x sin(..) rounds to exactly 1, so its sine can be skipped.
const NO_WOBBLE = 5e-17;

function blendedRadius(blend: RadiusBlend, theta: number): number {
  const { from, to, e, amp } = blend;
  let a = (((theta + Math.PI / 2) / TAU) * RADIUS_SAMPLES) % RADIUS_SAMPLES;
  if (a < 0) a += RADIUS_SAMPLES;
  const i0 = Math.floor(a) % RADIUS_SAMPLES;
  const f = a - Math.floor(a);
  const i1 = (i0 + 1) % RADIUS_SAMPLES;
  const rFrom = from[i0] + (from[i1] - from[i0]) * f;
  const rTo = to[i0] + (to[i1] - to[i0]) * f;
  const r = rFrom + (rTo - rFrom) * e;
  return Math.abs(amp) < NO_WOBBLE ? r : r * (1 + amp * Math.sin(3 * theta + 1.3));
}

/** Radius in body units towards θ, blended between the morph's shapes with a three-lobed wobble. */
export function bodyRadius(pose: Pose, theta: number): number {
  return blendedRadius(radiusBlend(pose), theta);
}

export interface BodyFrame {
  /** Body centre in frame pixels, fractional. */
  cx: number;
  cy: number;
  sx: number;
  sy: number;
}

/** The point straight below the centre always sits on the line y = 37 + dy. */
export function bodyFrame(pose: Pose): BodyFrame {
  const sx = pose.w / 18;
  const sy = pose.h / 18;
  const r = bodyRadius(pose, Math.PI / 2);
  return { cx: 24 + pose.dx, cy: 37 + pose.dy - r * PIXELS_PER_UNIT * sy, sx, sy };
}

export function inEllipse(x: number, y: number, cx: number, cy: number, rx: number, ry: number, rot: number): boolean {
  const c = Math.cos(rot);
  const s = Math.sin(rot);
  const lx = x - cx;
  const ly = y - cy;
  const p = lx * c + ly * s;
  const q = -lx * s + ly * c;
  return (p * p) / (rx * rx) + (q * q) / (ry * ry) <= 1;
}

/** Points on an edge or corner count as inside. */
export function inTriangle(x: number, y: number, pts: readonly [Point, Point, Point]): boolean {
  const [p0, p1, p2] = pts;
  const k0 = (x - p1.x) * (p0.y - p1.y) - (p0.x - p1.x) * (y - p1.y);
  const k1 = (x - p2.x) * (p1.y - p2.y) - (p1.x - p2.x) * (y - p2.y);
  const k2 = (x - p0.x) * (p2.y - p0.y) - (p2.x - p0.x) * (y - p0.y);
  const negative = k0 < 0 || k1 < 0 || k2 < 0;
  const positive = k0 > 0 || k1 > 0 || k2 > 0;
  return !(negative && positive);
}

export type EarPart = "outer" | "inner";

/** Whether (u, v) lies on the ear scaled by `growth` about its anchor. */
export function earHit(ear: Ear, u: number, v: number, growth: number, part: EarPart): boolean {
  if (growth <= 0.02) return false;
  const up = ear.ax + (u - ear.ax) / growth;
  const vp = ear.ay + (v - ear.ay) / growth;
  if (ear.kind === "ellipse") {
    if (part === "outer") return inEllipse(up, vp, ear.cx, ear.cy, ear.rx, ear.ry, ear.rot);
    if (ear.inner === undefined) return false;
    return inEllipse(up, vp, ear.cx, ear.cy + ear.inner.dy, ear.inner.rx, ear.inner.ry, ear.rot);
  }
  if (part === "outer") return inTriangle(up, vp, ear.pts);
  if (ear.inner !== true) return false;
  const [p0, p1, p2] = ear.pts;
  const mx = (p0.x + p1.x + p2.x) / 3;
  const my = (p0.y + p1.y + p2.y) / 3 + 0.08;
  const shrink = (p: Point): Point => ({ x: mx + (p.x - mx) * 0.45, y: my + (p.y - my) * 0.45 });
  return inTriangle(up, vp, [shrink(p0), shrink(p1), shrink(p2)]);
}

export interface BodyLayers {
  /** Silhouette and the ears that belong to it, in the live body colour. */
  body: Bitmap;
  /** Ears hanging over the head, in the live ear colour. */
  overlay: Bitmap;
  /** Inner ears in `earInner`, whatever layer their ear is on. */
  inner: Bitmap;
}

/** An ear of one frame: its test constants worked out once instead of for every pixel. */
interface EarEntry {
  ear: Ear;
  growth: number;
  left: boolean;
  cos: number;
  sin: number;
  /** The grown ear lies within this circle (body units); points outside it cannot hit. */
  bx: number;
  by: number;
  br: number;
  innerPts: readonly [Point, Point, Point] | null;
}

function shrunkTriangle(pts: readonly [Point, Point, Point]): [Point, Point, Point] {
  const [p0, p1, p2] = pts;
  const mx = (p0.x + p1.x + p2.x) / 3;
  const my = (p0.y + p1.y + p2.y) / 3 + 0.08;
  const shrink = (p: Point): Point => ({ x: mx + (p.x - mx) * 0.45, y: my + (p.y - my) * 0.45 });
  return [shrink(p0), shrink(p1), shrink(p2)];
}

function prepareEar(ear: Ear, growth: number, left: boolean): EarEntry {
  let cx: number;
  let cy: number;
  let reach: number;
  if (ear.kind === "ellipse") {
    cx = ear.cx;
    cy = ear.cy;
    reach = Math.max(ear.rx, ear.ry);
  } else {
    cx = (ear.pts[0].x + ear.pts[1].x + ear.pts[2].x) / 3;
    cy = (ear.pts[0].y + ear.pts[1].y + ear.pts[2].y) / 3;
    reach = Math.max(...ear.pts.map((p) => Math.hypot(p.x - cx, p.y - cy)));
  }
  const rot = ear.kind === "ellipse" ? ear.rot : 0;
  return {
    ear,
    growth,
    left,
    cos: Math.cos(rot),
    sin: Math.sin(rot),
    bx: ear.ax + (cx - ear.ax) * growth,
    by: ear.ay + (cy - ear.ay) * growth,
    br: reach * growth * (1 + 1e-9) + 1e-12,
    innerPts: ear.kind === "triangle" && ear.inner === true ? shrunkTriangle(ear.pts) : null,
  };
}

function ellipseHit(x: number, y: number, cx: number, cy: number, rx: number, ry: number, c: number, s: number): boolean {
  const lx = x - cx;
  const ly = y - cy;
  const p = lx * c + ly * s;
  const q = -lx * s + ly * c;
  return (p * p) / (rx * rx) + (q * q) / (ry * ry) <= 1;
}

/** `earHit` with the entry's constants; the same arithmetic, so the same answers. */
function entryHit(entry: EarEntry, u: number, v: number, part: EarPart): boolean {
  const { ear, growth } = entry;
  if (growth <= 0.02) return false;
  const up = ear.ax + (u - ear.ax) / growth;
  const vp = ear.ay + (v - ear.ay) / growth;
  if (ear.kind === "ellipse") {
    if (part === "outer") return ellipseHit(up, vp, ear.cx, ear.cy, ear.rx, ear.ry, entry.cos, entry.sin);
    if (ear.inner === undefined) return false;
    return ellipseHit(up, vp, ear.cx, ear.cy + ear.inner.dy, ear.inner.rx, ear.inner.ry, entry.cos, entry.sin);
  }
  if (part === "outer") return inTriangle(up, vp, ear.pts);
  return entry.innerPts !== null && inTriangle(up, vp, entry.innerPts);
}

function minOf(table: Float64Array): number {
  let m = Infinity;
  for (const r of table) if (r < m) m = r;
  return m;
}

function maxOf(table: Float64Array): number {
  let m = 0;
  for (const r of table) if (r > m) m = r;
  return m;
}

export function rasterizeBody(pose: Pose): BodyLayers {
  const body = new Bitmap(FRAME_W, FRAME_H);
  const overlay = new Bitmap(FRAME_W, FRAME_H);
  const inner = new Bitmap(FRAME_W, FRAME_H);
  const { cx, cy, sx, sy } = bodyFrame(pose);
  const blend = radiusBlend(pose);
  const e = blend.e;

  const entries: EarEntry[] = [];
  const addEars = (shape: string, growth: number): void => {
    if (growth <= 0.02) return; // absent ears
    earList(shape).forEach((ear, i) => entries.push(prepareEar(ear, growth, i % 2 === 0)));
  };
  if (pose.morphFrom !== null && pose.morphFrom !== pose.shape) addEars(pose.morphFrom, 1 - e);
  addEars(pose.shape, e);

  const drop = pose.earDrop / (PIXELS_PER_UNIT * sy);
  const tilt = pose.earTilt / (PIXELS_PER_UNIT * sy);
  const bodyColour = currentColors.body;
  const earColour = currentColors.ear;
  // No point farther out than this can be inside the outline, so its angle need not be taken,
  const reach = Math.max(maxOf(blend.from), maxOf(blend.to)) * (1 + Math.abs(blend.amp)) * (1 + 1e-9);
  const reach2 = reach * reach;
  // and every point nearer than this is inside, whatever its angle.
  const core = Math.min(minOf(blend.from), minOf(blend.to)) * (1 - Math.abs(blend.amp)) * (1 - 1e-9);
  const core2 = core * core;

  // Only pixels within reach of the body or an ear's circle can be hit: visit just their box.
  let uMin = -reach;
  let uMax = reach;
  let vMin = -reach;
  let vMax = reach;
  for (const entry of entries) {
    const shift = entry.left ? drop + tilt : drop - tilt;
    uMin = Math.min(uMin, entry.bx - entry.br);
    uMax = Math.max(uMax, entry.bx + entry.br);
    vMin = Math.min(vMin, entry.by + shift - entry.br);
    vMax = Math.max(vMax, entry.by + shift + entry.br);
  }
  const ux = PIXELS_PER_UNIT * sx;
  const vy = PIXELS_PER_UNIT * sy;
  const x0 = Math.max(0, Math.floor(uMin * ux + cx - 0.5) - 1);
  const x1 = Math.min(FRAME_W - 1, Math.ceil(uMax * ux + cx - 0.5) + 1);
  const y0 = Math.max(0, Math.floor(vMin * vy + cy - 0.5) - 1);
  const y1 = Math.min(FRAME_H - 1, Math.ceil(vMax * vy + cy - 0.5) + 1);

  for (let y = y0; y <= y1; y++) {
    const v = (y + 0.5 - cy) / (PIXELS_PER_UNIT * sy);
    for (let x = x0; x <= x1; x++) {
      const u = (x + 0.5 - cx) / (PIXELS_PER_UNIT * sx);
      const d2 = u * u + v * v;
      if (d2 < core2 || (d2 <= reach2 && Math.hypot(u, v) <= blendedRadius(blend, Math.atan2(v, u)))) body.set(x, y, bodyColour);
      for (const entry of entries) {
        const ve = entry.left ? v - drop - tilt : v - drop + tilt;
        const du = u - entry.bx;
        const dv = ve - entry.by;
        if (du * du + dv * dv > entry.br * entry.br) continue;
        if (!entryHit(entry, u, ve, "outer")) continue;
        const ear = entry.ear;
        if (ear.kind === "ellipse" && ear.overlay === true) overlay.set(x, y, earColour);
        else body.set(x, y, bodyColour);
        if (entryHit(entry, u, ve, "inner")) inner.set(x, y, PALETTE.earInner);
      }
    }
  }
  return { body, overlay, inner };
}
