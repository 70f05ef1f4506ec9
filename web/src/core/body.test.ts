import { describe, expect, it } from "vitest";
import type { Bitmap } from "./bitmap";
import { bodyFrame, bodyRadius, earHit, earList, inTriangle, morphEase, radiusTable, rasterizeBody, shapeRadius } from "./body";
import { makePose, SHAPES, type Pose, type ShapeId } from "./pose";

function count(b: Bitmap): number {
  let n = 0;
  for (let i = 3; i < b.data.length; i += 4) if (b.data[i] > 0) n++;
  return n;
}

function mirrored(b: Bitmap): boolean {
  for (let y = 0; y < b.height; y++) {
    for (let k = 0; k < 24; k++) if (b.filled(23 - k, y) !== b.filled(24 + k, y)) return false;
  }
  return true;
}

/** Bounds of the filled pixels in columns from..to only. */
function boundsIn(b: Bitmap, from: number, to: number) {
  const part = b.crop(0, 0, b.width, b.height);
  for (let y = 0; y < b.height; y++) for (let x = 0; x < b.width; x++) if (x < from || x > to) part.clear(x, y);
  return part.bounds();
}

const sameLayers = (a: Pose, b: Pose) => {
  const la = rasterizeBody(a);
  const lb = rasterizeBody(b);
  return (["body", "overlay", "inner"] as const).every((k) => la[k].data.every((v, i) => v === lb[k].data[i]));
};

describe("radius tables", () => {
  it("start straight up and run clockwise on screen", () => {
    for (const shape of SHAPES) {
      const t = radiusTable(shape);
      expect(t.length).toBe(200);
      expect(t[0]).toBeCloseTo(shapeRadius(shape, -Math.PI / 2), 12);
      expect(t[50]).toBeCloseTo(shapeRadius(shape, 0), 12); // quarter turn: right
      expect(t[100]).toBeCloseTo(shapeRadius(shape, Math.PI / 2), 12); // half turn: down
      expect(radiusTable(shape)).toBe(t);
    }
    // The tovri tuft leans right of straight up, the chick's left.
    expect(radiusTable("tovri")[2]).toBeGreaterThan(radiusTable("tovri")[198]);
    expect(radiusTable("chick")[198]).toBeGreaterThan(radiusTable("chick")[2]);
  });

  it.each<[ShapeId, number, number]>([
    ["tovri", 0.94, 27.6],
    ["dog", 0.95, 27.5],
    ["cat", 0.9, 28],
    ["hamster", 0.9222, 27.778],
    ["rabbit", 0.96, 27.4],
    ["bear", 0.94, 27.6],
    ["chick", 0.96, 27.4],
  ])("%s: radius straight down %d, body centre at y %d", (shape, radius, cy) => {
    const pose = makePose({ shape });
    expect(bodyRadius(pose, Math.PI / 2)).toBeCloseTo(radius, 4);
    expect(bodyFrame(pose).cx).toBe(24);
    expect(bodyFrame(pose).cy).toBeCloseTo(cy, 3);
  });

  it("interpolates between samples and wraps past the last one", () => {
    const pose = makePose({ shape: "hamster" });
    const t = radiusTable("hamster");
    const step = (2 * Math.PI) / 200;
    expect(bodyRadius(pose, -Math.PI / 2 + 10.25 * step)).toBeCloseTo(t[10] + (t[11] - t[10]) * 0.25, 12);
    expect(bodyRadius(pose, -Math.PI / 2 - 0.5 * step)).toBeCloseTo((t[199] + t[0]) / 2, 12);
    expect(bodyRadius(pose, -Math.PI / 2 + 4 * Math.PI)).toBeCloseTo(t[0], 12);
  });

  it("the base sits on y = 37 + dy whatever the scale", () => {
    for (const pose of [makePose({ h: 7, w: 30 }), makePose({ h: 21, dy: -4 }), makePose({ shape: "cat", morphFrom: "rabbit", morph: 40 })]) {
      const { cy, sy } = bodyFrame(pose);
      expect(cy + bodyRadius(pose, Math.PI / 2) * 10 * sy).toBeCloseTo(37 + pose.dy, 9);
    }
  });

  it("an unknown shape has no outline and no ears", () => {
    const layers = rasterizeBody(makePose({ shape: "unicorn" as ShapeId }));
    expect([layers.body.bounds(), layers.overlay.bounds(), layers.inner.bounds()]).toEqual([null, null, null]);
  });
});

describe("raw layers", () => {
  it.each<[ShapeId, number, number[], number[] | null, number[] | null]>([
    ["tovri", 349, [13, 17, 22, 20], null, null],
    ["dog", 328, [14, 18, 20, 19], [12, 19, 24, 7], null],
    ["cat", 376, [13, 16, 22, 21], null, [16, 18, 16, 4]],
    ["hamster", 390, [12, 17, 24, 20], null, [16, 19, 16, 2]],
    ["rabbit", 394, [14, 8, 20, 29], null, [19, 10, 10, 9]],
    ["bear", 396, [13, 15, 22, 22], null, null],
    ["chick", 335, [14, 17, 20, 20], null, null],
  ])("%s: %d body pixels and the layers' bounds", (shape, pixels, body, overlay, inner) => {
    const layers = rasterizeBody(makePose({ shape }));
    const rect = (b: Bitmap) => {
      const r = b.bounds();
      return r && [r.x, r.y, r.w, r.h];
    };
    expect([count(layers.body), rect(layers.body), rect(layers.overlay), rect(layers.inner)]).toEqual([pixels, body, overlay, inner]);
  });

  it("every layer is mirror-symmetric but the tufts of tovri and chick", () => {
    for (const shape of SHAPES) {
      const layers = rasterizeBody(makePose({ shape }));
      expect(mirrored(layers.body), shape).toBe(shape !== "tovri" && shape !== "chick");
      expect(mirrored(layers.overlay) && mirrored(layers.inner), shape).toBe(true);
    }
  });

  it("lists each ear followed by its mirror image", () => {
    const [left, right] = earList("dog");
    expect(left).toMatchObject({ cx: -0.9, ax: -0.64, rot: 0.62, overlay: true });
    expect(right).toMatchObject({ cx: 0.9, ax: 0.64, rot: -0.62, cy: -0.52, rx: 0.26, ry: 0.38, overlay: true });
    const cat = earList("cat");
    expect(cat[1]).toMatchObject({ ax: 0.64, ay: -0.56, inner: true });
    expect(cat[1].kind === "triangle" && cat[1].pts.map((p) => [p.x, p.y])).toEqual([
      [1, -0.3],
      [0.82, -1.3],
      [0.26, -0.82],
    ]);
    expect(earList("tovri")).toEqual([]);
  });

  it("earTilt lowers the left ear and raises the right; earDrop lowers both", () => {
    const cases: [Partial<Pose>, number, number][] = [
      [{ earTilt: 2 }, 2, -2],
      [{ earTilt: -1 }, -1, 1],
      [{ earDrop: 3 }, 3, 3],
    ];
    for (const shape of ["rabbit", "dog"] as const) {
      const layerOf = (p: Pose) => (shape === "dog" ? rasterizeBody(p).overlay : rasterizeBody(p).inner);
      const base = layerOf(makePose({ shape }));
      for (const [fields, leftMove, rightMove] of cases) {
        const moved = layerOf(makePose({ shape, ...fields }));
        expect(boundsIn(moved, 0, 23)!.y - boundsIn(base, 0, 23)!.y).toBe(leftMove);
        expect(boundsIn(moved, 24, 47)!.y - boundsIn(base, 24, 47)!.y).toBe(rightMove);
      }
    }
    // Without ears nothing moves.
    expect(sameLayers(makePose({ earTilt: 2, earDrop: 3 }), makePose())).toBe(true);
  });
});

describe("morph", () => {
  it.each([
    [0, 0],
    [25, 0.0625],
    [50, 0.5],
    [75, 0.9375],
    [100, 1],
    [-20, 0],
    [140, 1],
  ])("morph %d eases to %d", (morph, weight) => {
    expect(morphEase(makePose({ shape: "cat", morphFrom: "dog", morph }))).toBeCloseTo(weight, 12);
  });

  it("is ignored without morphFrom", () => {
    expect(morphEase(makePose({ morph: 10 }))).toBe(1);
    expect(sameLayers(makePose({ shape: "cat", morph: 10 }), makePose({ shape: "cat" }))).toBe(true);
  });

  it("starts as the old shape with its ears and ends as the new one", () => {
    expect(sameLayers(makePose({ shape: "cat", morphFrom: "dog", morph: 0 }), makePose({ shape: "dog" }))).toBe(true);
    expect(sameLayers(makePose({ shape: "cat", morphFrom: "dog", morph: 100 }), makePose({ shape: "cat" }))).toBe(true);
  });

  it("half-way blends the outline with the strongest wobble and shows both ear sets at half size", () => {
    const pose = makePose({ shape: "rabbit", morphFrom: "cat", morph: 50 });
    for (const theta of [0, 1, 2.5, -2]) {
      const blend = (shapeRadius("cat", theta) + shapeRadius("rabbit", theta)) / 2;
      // Sample-table interpolation keeps this within a small tolerance.
      expect(bodyRadius(pose, theta)).toBeCloseTo(blend * (1 + 0.035 * Math.sin(3 * theta + 1.3)), 3);
    }
    // Rabbit ears at half height (rows 15-18, full size 10-18) and the cat's shrunken ears (20-21).
    const inner = rasterizeBody(pose).inner;
    expect(inner.bounds()).toEqual({ x: 17, y: 15, w: 14, h: 7 });
    expect(inner.filled(20, 15) && inner.filled(17, 20) && inner.filled(30, 21)).toBe(true);
    expect(rasterizeBody(makePose({ shape: "rabbit" })).inner.bounds()!.y).toBe(10);
  });

  it("morphFrom equal to shape draws that shape's ears at growth morphEase", () => {
    const full = rasterizeBody(makePose({ shape: "rabbit" })).body.bounds()!;
    const half = rasterizeBody(makePose({ shape: "rabbit", morphFrom: "rabbit", morph: 50 })).body.bounds()!;
    expect(half.y).toBeGreaterThan(full.y);
    // At morph 0 the ears are gone altogether: only the round body is left.
    const none = rasterizeBody(makePose({ shape: "rabbit", morphFrom: "rabbit", morph: 0 })).inner.bounds();
    expect(none).toBeNull();
  });
});

describe("ear tests", () => {
  const [bearLeft] = earList("bear");
  const [catLeft] = earList("cat");

  it.each<[string, boolean]>([
    ["bear ear centre, full size", earHit(bearLeft, -0.68, -0.9, 1, "outer")],
    ["half size: the centre moves half-way to the anchor", earHit(bearLeft, (-0.56 + -0.68) / 2, (-0.66 + -0.9) / 2, 0.5, "outer")],
    ["a cat ear corner counts as inside", earHit(catLeft, -0.82, -1.3, 1, "outer")],
    ["a point on a triangle edge is inside", inTriangle(0.5, 0, [{ x: 0, y: 0 }, { x: 1, y: 0 }, { x: 0, y: 1 }])],
    ["cat inner ear near the centroid", earHit(catLeft, -0.69, -0.73, 1, "inner")],
  ])("hit: %s", (_name, hit) => expect(hit).toBe(true));

  it.each<[string, boolean]>([
    ["growth 0.02 is absent", earHit(bearLeft, -0.68, -0.9, 0.02, "outer")],
    ["an ear without an inner part", earHit(bearLeft, -0.68, -0.9, 1, "inner")],
    ["the full-size edge, once the ear shrinks", earHit(bearLeft, -0.68 - 0.32, -0.9, 0.9, "outer")],
    ["the cat ear's tip is outside its smaller inner ear", earHit(catLeft, -0.82, -1.28, 1, "inner")],
  ])("miss: %s", (_name, hit) => expect(hit).toBe(false));

  // The rasteriser works its ear and outline constants out once per frame; a pixel-by-pixel
  // walk through the plain definitions must give the very same layers.
  it.each<[string, Partial<Pose>]>([
    ...SHAPES.map((shape): [string, Partial<Pose>] => [shape, { shape }]),
    ["morphing bear to rabbit", { shape: "rabbit", morphFrom: "bear", morph: 35 }],
    ["dragged dog", { shape: "dog", w: 16, h: 21, earDrop: 3, earTilt: -2 }],
    ["melted cat", { shape: "cat", w: 30, h: 7, earDrop: 1, dx: 3, dy: -2 }],
  ])("matches the plain definitions: %s", (_name, fields) => {
    const pose = makePose(fields);
    const got = rasterizeBody(pose);
    const { cx, cy, sx, sy } = bodyFrame(pose);
    const e = morphEase(pose);
    const ears: [ReturnType<typeof earList>[number], number, boolean][] = [];
    if (pose.morphFrom !== null && pose.morphFrom !== pose.shape) earList(pose.morphFrom).forEach((ear, i) => ears.push([ear, 1 - e, i % 2 === 0]));
    earList(pose.shape).forEach((ear, i) => ears.push([ear, e, i % 2 === 0]));
    const drop = pose.earDrop / (10 * sy);
    const tilt = pose.earTilt / (10 * sy);
    const want = { body: "", overlay: "", inner: "" };
    for (let y = 0; y < 44; y++) {
      for (let x = 0; x < 48; x++) {
        const u = (x + 0.5 - cx) / (10 * sx);
        const v = (y + 0.5 - cy) / (10 * sy);
        let b = Math.hypot(u, v) <= bodyRadius(pose, Math.atan2(v, u));
        let o = false;
        let n = false;
        for (const [ear, growth, left] of ears) {
          const ve = left ? v - drop - tilt : v - drop + tilt;
          if (!earHit(ear, u, ve, growth, "outer")) continue;
          if (ear.kind === "ellipse" && ear.overlay) o = true;
          else b = true;
          if (earHit(ear, u, ve, growth, "inner")) n = true;
        }
        want.body += b ? "#" : ".";
        want.overlay += o ? "#" : ".";
        want.inner += n ? "#" : ".";
      }
    }
    const mask = (bm: Bitmap) => Array.from({ length: 44 * 48 }, (_, i) => (bm.data[i * 4 + 3] > 0 ? "#" : ".")).join("");
    expect({ body: mask(got.body), overlay: mask(got.overlay), inner: mask(got.inner) }).toEqual(want);
  });
});
