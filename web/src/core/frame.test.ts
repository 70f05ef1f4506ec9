import { afterEach, describe, expect, it } from "vitest";
import { Bitmap } from "./bitmap";
import { drawEye, drawFace, eyePositions } from "./face";
import { cursorBitmap, FrameRenderer, headTopRow, renderBody, renderFrame, traySilhouette } from "./frame";
import { bitmapGrid } from "./grid";
import { currentColors, PALETTE, setColor } from "./palette";
import { makeParticle, makePose, SHAPES, type Pose, type ShapeId } from "./pose";

afterEach(() => setColor("mint"));

const grid = (b: Bitmap) => bitmapGrid(b).trimEnd().split("\n");
const col = (b: Bitmap, x: number, y: number) => Array.from(b.data.slice((y * b.width + x) * 4, (y * b.width + x) * 4 + 4));

/** The grid cropped to its filled pixels: compact enough to read inline. */
function cropGrid(b: Bitmap): string[] {
  const r = b.bounds();
  return r === null ? [] : grid(b.crop(r.x, r.y, r.w, r.h));
}

/** Filled rows and columns of the pixels of one colour, as [x0, x1, y0, y1]. */
function spanOf(b: Bitmap, colour: readonly number[]): number[] | null {
  const only = new Bitmap(b.width, b.height);
  for (let y = 0; y < b.height; y++) for (let x = 0; x < b.width; x++) if (col(b, x, y).join() === colour.join()) only.set(x, y, PALETTE.ink);
  const r = only.bounds();
  return r && [r.x, r.x + r.w - 1, r.y, r.y + r.h - 1];
}

describe("default tovri frame", () => {
  const frame = renderFrame(makePose());
  const g = grid(frame);

  it("lies in x 12..35, y 16..39 with eyes, feet and shadow where they belong", () => {
    expect(frame.bounds()).toEqual({ x: 12, y: 16, w: 24, h: 24 });
    for (let y = 26; y <= 28; y++) expect(g[y].slice(20, 28)).toBe("oobbbboo");
    // Feet: body colour on row 36, shaded bottom row 37.
    expect([g[36].slice(19, 22), g[36].slice(26, 28), g[37].slice(19, 22), g[37].slice(26, 29)]).toEqual(["bbb", "bb", "sss", "sss"]);
    expect(g[38].slice(16, 32)).toBe("~~~ooo~~~~ooo~~~");
    expect(g[39]).toBe(".".repeat(18) + "~".repeat(12) + ".".repeat(18));
    expect(col(frame, 16, 38)).toEqual([19, 33, 44, 46]);
  });

  it("puts the head top at 16 (outline) and the silhouette's at 17", () => {
    expect(headTopRow(frame)).toBe(16);
    expect(headTopRow(renderBody(makePose(), false))).toBe(17);
  });

  it("highlights the upper left only when h is at least 12", () => {
    const light = currentColors.light;
    expect(spanOf(renderBody(makePose()), light)).toEqual([19, 21, 21, 23]);
    expect(spanOf(renderBody(makePose({ h: 12 })), light)).not.toBeNull();
    expect(spanOf(renderBody(makePose({ h: 11 })), light)).toBeNull();
    expect(spanOf(renderBody(makePose({ h: 6, w: 30 })), light)).toBeNull();
  });

  it("follows the live colour set", () => {
    setColor("pink");
    const pink = renderFrame(makePose());
    expect(col(pink, 24, 30)).toEqual([242, 129, 152, 255]);
    expect(col(pink, 21, 21)).toEqual([249, 198, 209, 255]);
    expect(col(pink, 33, 30)).toEqual([193, 108, 128, 255]);
  });
});

describe("eyes and face", () => {
  it.each<[ShapeId, number, number, number]>([
    ["tovri", 20, 26, 26],
    ["dog", 20, 26, 26],
    ["cat", 20, 26, 27],
    ["hamster", 19, 27, 26],
    ["rabbit", 20, 26, 26],
    ["bear", 20, 26, 26],
    ["chick", 20, 26, 26],
  ])("%s eye cells at columns %d and %d, top row %d", (shape, left, right, top) => {
    const p = eyePositions(makePose({ shape }));
    expect(p).toEqual({ left: { x: left, y: top }, right: { x: right, y: top }, mid: 24 });
    const moved = eyePositions(makePose({ shape, lookX: -1, lookY: 1 }));
    expect([moved.left.x, moved.right.x, moved.left.y]).toEqual([left - 1, right - 1, top + 1]);
  });

  it.each<[string, string[], string[]]>([
    ["open", [".oo.", ".oo.", ".oo."], [".oo.", ".oo.", ".oo."]],
    ["sparkle", [".ow.", ".oo.", ".oo."], [".ow.", ".oo.", ".oo."]],
    ["half", ["....", ".oo.", ".oo."], ["....", ".oo.", ".oo."]],
    ["blink", ["....", "....", ".oo."], ["....", "....", ".oo."]],
    ["closed", ["....", "o..o", ".oo."], ["....", "o..o", ".oo."]],
    ["happy", ["....", ".oo.", "o..o"], ["....", ".oo.", "o..o"]],
    ["focus", [".o..", "..o.", ".o.."], ["..o.", ".o..", "..o."]],
    ["wide", ["....", "....", "...."], ["....", "....", "...."]],
  ])("eye %s", (kind, left, right) => {
    for (const [isLeft, want] of [
      [true, left],
      [false, right],
    ] as const) {
      const b = new Bitmap(4, 3);
      drawEye(b, 1, 0, kind, isLeft);
      // The eye cell is columns 1-2; arcs reach one pixel beyond it on each side.
      expect(grid(b)).toEqual(want);
    }
  });

  // Face marks alone (drawn on an empty bitmap), cropped: eyes, cheeks, nose, mouth, muzzle, beak.
  it.each<[string, Partial<Pose>, string[]]>([
    ["tovri", {}, ["oo....oo", "oo....oo", "oo....oo"]],
    ["dog", { shape: "dog" }, ["oo....oo", "oo....oo", "oo....oo", "...oo...", "..o..o..", "...oo..."]],
    ["dog, happy: tongue", { shape: "dog", eyes: "happy" }, [".oo....oo.", "o..o..o..o", "....oo....", "...o..o...", "....oo....", "....hh...."]],
    ["dog, blush: tongue", { shape: "dog", blush: true }, ["..oo....oo..", "..oo....oo..", "..oo....oo..", "pp...oo...pp", "....o..o....", ".....oo.....", ".....hh....."]],
    ["cat", { shape: "cat" }, ["oo....oo", "oo....oo", "oo....oo", "...ii...", "..o..o..", "...oo..."]],
    ["hamster: cheeks always", { shape: "hamster" }, ["..oo......oo..", "..oo......oo..", "..oo......oo..", "pp..........pp"]],
    ["rabbit", { shape: "rabbit" }, ["oo....oo", "oo....oo", "oo....oo", "...ii..."]],
    ["bear", { shape: "bear" }, ["oo....oo", "oo....oo", "oo....oo", "..oooo..", ".llooll.", "..llll.."]],
    ["chick", { shape: "chick" }, ["oo....oo", "oo....oo", "oo....oo", "..***...", "..***...", "...*...."]],
    ["open mouth replaces the marks", { shape: "cat", mouth: true }, ["oo....oo", "oo....oo", "oo....oo", "........", "...oo...", "...oo..."]],
  ])("%s", (_name, fields, want) => {
    const b = new Bitmap(48, 44);
    drawFace(b, makePose(fields));
    expect(cropGrid(b)).toEqual(want);
  });

  it("switches the features at 60 % of a morph; cheeks follow the target shape at once", () => {
    const face = (fields: Partial<Pose>) => {
      const b = new Bitmap(48, 44);
      drawFace(b, makePose(fields));
      return spanOf(b, PALETTE.earInner) !== null ? "cat" : "dog";
    };
    expect(face({ shape: "cat", morphFrom: "dog", morph: 59 })).toBe("dog");
    expect(face({ shape: "cat", morphFrom: "dog", morph: 60 })).toBe("cat");
    const b = new Bitmap(48, 44);
    drawFace(b, makePose({ shape: "hamster", morphFrom: "tovri", morph: 0 }));
    expect(spanOf(b, PALETTE.blush)).not.toBeNull();
  });
});

describe("feet, props and rope", () => {
  // Feet alone: a shape id without an outline leaves only what the feet fill (columns 15..32).
  const feet = (fields: Partial<Pose>) =>
    grid(renderBody(makePose({ shape: "none" as ShapeId, ...fields }), false))
      .slice(35, 39)
      .map((row) => row.slice(15, 33));

  it.each<[string, Partial<Pose>, string[]]>([
    ["standing", {}, ["..................", "....bbb....bbb....", "....bbb....bbb....", ".................."]],
    ["dangling", { paws: "dangle" }, ["..................", "....bbb....bbb....", "....bbb....bbb....", "....bbb....bbb...."]],
    ["walking 0", { step: 0 }, ["..................", "....bbbb..bbbb....", "....bbbb..bbbb....", "....bbbb..bbbb...."]],
    // Phase 1: left foot 2 right and 1 up, right foot 2 left; with face -1 the strides reverse.
    ["walking 1", { step: 1 }, ["......bbbb........", "......bbbbbb......", "......bbbbbb......", "........bbbb......"]],
    ["walking 1 left", { step: 1, face: -1 }, ["..bbbb............", "..bbbb......bbbb..", "..bbbb......bbbb..", "............bbbb.."]],
    ["walking 3: the right foot lifts", { step: 3 }, ["............bbbb..", "..bbbb......bbbb..", "..bbbb......bbbb..", "..bbbb............"]],
    ["climbing 0", { climb: 0 }, ["..................", ".....bbb..bbb.....", ".....bbb..bbb.....", ".................."]],
    ["climbing 1", { climb: 1 }, ["..................", "....bbb....bbb....", "....bbb....bbb....", ".................."]],
    ["keyboard: no feet", { paws: "keyboard" }, ["..................", "..................", "..................", ".................."]],
    ["none", { paws: "none" }, ["..................", "..................", "..................", ".................."]],
  ])("feet: %s", (_name, fields, want) => {
    expect(feet(fields)).toEqual(want);
  });

  it("types at the keyboard: no feet, its outline at x 11..36, y 33..38, lit key and pressed paw", () => {
    const frame = renderFrame(makePose({ paws: "keyboard", litKey: 3, pawDown: 0 }));
    expect(spanOf(frame, PALETTE.keyboardKey)).toEqual([14, 34, 35, 36]);
    expect(col(frame, 20, 35)).toEqual([...PALETTE.body]);
    // Keyboard outline: the ink around the prop reaches x 11 and 36, rows 33 and 38.
    expect([col(frame, 11, 35), col(frame, 36, 36), col(frame, 20, 38)]).toEqual([[...PALETTE.ink], [...PALETTE.ink], [...PALETTE.ink]]);
    const g = grid(frame);
    // The pressed left paw sits at rows 33-34, the right one at rows 32-33, shaded below.
    expect([g[32].slice(17, 20), g[33].slice(17, 20), g[34].slice(17, 20)]).toEqual(["ooo", "bbb", "sss"]);
    expect([g[32].slice(28, 31), g[33].slice(28, 31), g[34].slice(28, 31)]).toEqual(["bbb", "sss", "ooo"]);
  });

  it("climbing cat: rope in column 24 rows 0..14, marks in column 23 at rows 2, 6, 10", () => {
    const g = grid(renderFrame(makePose({ shape: "cat", climb: 1, shadow: false })));
    const rope = g.map((r) => r[24]).join("");
    expect(rope.slice(0, 15)).toBe("o".repeat(15));
    expect(rope[15]).toBe(".");
    expect(g.map((r, y) => (r[23] === "o" && y < 15 ? y : -1)).filter((y) => y >= 0)).toEqual([2, 6, 10]);
    expect(headTopRow(renderFrame(makePose({ climb: 0 })))).toBe(0);
  });

  it("narrows the shadow as the pet rises and keeps it on the ground", () => {
    const shadowRows = (fields: Partial<Pose>) => {
      const g = grid(renderFrame(makePose(fields)));
      return [g[38].replace(/[^~o]/g, "").length, g[39].replace(/[^~]/g, "").length];
    };
    expect(shadowRows({ dy: -6 })).toEqual([10, 6]);
    expect(shadowRows({ dy: -30 })).toEqual([6, 2]);
    expect(grid(renderFrame(makePose({ shadow: false })))[39]).toBe(".".repeat(48));
  });
});

describe("particles and head top", () => {
  it("draws particles at their rounded positions, later ones on top", () => {
    const frame = renderFrame(makePose(), [makeParticle("heart", 3.5, 2.49), makeParticle("rain", 4.4, 2)]);
    // The heart's sprite starts at (4, 2): its top lobes at (6, 3) and (8, 3) with ink between.
    // The rain sprite, also at (4, 2), covers the heart's outline at (5, 3).
    expect(col(frame, 6, 3)).toEqual([...PALETTE.heart]);
    expect(col(frame, 7, 3)).toEqual([...PALETTE.ink]);
    expect(col(frame, 5, 3)).toEqual([...PALETTE.rain]);
    expect(col(frame, 4, 2)[3]).toBe(0);
  });

  it("counts nearly opaque pixels of columns 14..33 only", () => {
    expect(headTopRow(renderFrame(makePose(), [makeParticle("heart", 20, 4)]))).toBe(4); // its outline row
    expect(headTopRow(renderFrame(makePose(), [makeParticle("heart", 2, 4)]))).toBe(16);
    const shadowOnly = new Bitmap(48, 44);
    shadowOnly.fill(0, 0, 48, 44, PALETTE.shadow);
    expect(headTopRow(shadowOnly)).toBe(19);
  });
});

describe("frame renderer", () => {
  it("gives renderFrame's pixels while particles move, the pose changes and the colour changes", () => {
    const asleep: Partial<Pose> = { shape: "cat", eyes: "closed" };
    const steps: [string, Partial<Pose>, ReturnType<typeof makeParticle>[], string?][] = [
      ["first frame", asleep, [makeParticle("zSmall", 31, 13)]],
      ["the z moved", asleep, [makeParticle("zSmall", 32, 12)]],
      ["a second z", asleep, [makeParticle("zSmall", 33, 11), makeParticle("zBig", 31, 13)]],
      ["the pose breathed", { ...asleep, h: 24 }, [makeParticle("zBig", 32, 12)]],
      ["no particles", { ...asleep, h: 24 }, []],
      ["the same pose in another colour", { ...asleep, h: 24 }, [], "pink"],
      ["and back", { ...asleep, h: 24 }, [makeParticle("zBig", 33, 11)], "mint"],
    ];
    const renderer = new FrameRenderer();
    const made = steps.map(([what, fields, particles, color]) => {
      if (color) setColor(color);
      const pose = makePose(fields);
      const got = renderer.render(pose, particles).data;
      expect({ what, same: Buffer.from(got).equals(Buffer.from(renderFrame(pose, particles).data)) }).toEqual({ what, same: true });
      return Buffer.from(got).toString("base64");
    });
    // Each step drew something new, so none of them could pass on a stale picture.
    expect(new Set(made).size).toBe(steps.length);
  });

  it("never hands out its kept picture: a frame drawn over leaves the next one as it was", () => {
    const renderer = new FrameRenderer();
    const pose = makePose();
    renderer.render(pose).fill(0, 0, 48, 44, PALETTE.ink);
    expect(grid(renderer.render(pose))).toEqual(grid(renderFrame(pose)));
  });
});

describe("small pictures", () => {
  it("paw cursor: 14 x 10, ink toes and pad, white only beside the edges", () => {
    const c = cursorBitmap();
    expect([c.width, c.height]).toEqual([14, 10]);
    expect(grid(c)).toEqual([
      "..ww..ww..ww..",
      ".woowwoowwoow.",
      ".woowwoowwoow.",
      "..wwwwwwwwww..",
      "..woooooooow..",
      ".woooooooooow.",
      ".woooooooooow.",
      "..woooooooow..",
      "...woooooow...",
      "....wwwwww....",
    ]);
  });

  it.each<[ShapeId, number, number]>([
    ["tovri", 14, 14],
    ["dog", 16, 13],
    ["cat", 14, 14],
    ["hamster", 16, 13],
    ["rabbit", 10, 15],
    ["bear", 14, 14],
    ["chick", 14, 13],
  ])("tray silhouette of %s is %d x %d with two 2 x 2 eye holes", (shape, w, h) => {
    const s = traySilhouette(shape);
    expect([s.width, s.height]).toEqual([w, h]);
    // Holes: transparent pixels with filled pixels on every side of the 2 x 2 block.
    const holes: string[] = [];
    for (let y = 1; y < h - 2; y++) {
      for (let x = 1; x < w - 2; x++) {
        const block = [s.filled(x, y), s.filled(x + 1, y), s.filled(x, y + 1), s.filled(x + 1, y + 1)];
        const ring = [s.filled(x - 1, y), s.filled(x - 1, y + 1), s.filled(x + 2, y), s.filled(x + 2, y + 1), s.filled(x, y - 1), s.filled(x + 1, y - 1), s.filled(x, y + 2), s.filled(x + 1, y + 2)];
        if (block.every((f) => !f) && ring.every((f) => f)) holes.push(`${x},${y}`);
      }
    }
    expect(holes.length).toBe(2);
    expect(col(s, Math.floor(w / 2), h - 2)).toEqual([...PALETTE.body]);
  });

  it("an unknown shape gives an empty, uncropped silhouette", () => {
    const s = traySilhouette("unicorn");
    expect([s.width, s.height, s.bounds()]).toEqual([48, 44, null]);
  });
});

// Golden frames: text pictures of whole frames, one character per pixel (legend in grid.ts).
// A change to any of them fails the test; review the diff of the .txt file before updating it
// with `npx vitest run -u`.
describe("golden frames", () => {
  const frames: [string, Partial<Pose>, ReturnType<typeof makeParticle>[]][] = [
    ...SHAPES.map((shape): [string, Partial<Pose>, []] => [shape, { shape }, []]),
    ["typing", { shape: "cat", paws: "keyboard", pawDown: 1, litKey: 15, lookY: 1, eyes: "focus", blush: true }, []],
    ["dragging", { shape: "dog", w: 16, h: 21, earDrop: 3, earTilt: 2, mouth: true, paws: "dangle", shadow: false }, []],
    ["melting", { shape: "bear", w: 30, h: 7, earDrop: 1, eyes: "happy", blush: true }, [makeParticle("heart", 30, 20)]],
    ["climbing", { shape: "rabbit", climb: 2, lookY: -1, shadow: false }, []],
    ["morphing", { shape: "cat", morphFrom: "rabbit", morph: 50 }, []],
    ["walking-asleep", { shape: "hamster", step: 1, face: -1, dy: -1, eyes: "closed" }, [makeParticle("zSmall", 31, 13), makeParticle("star", 6, 8)]],
  ];
  it.each(frames)("%s", async (name, fields, particles) => {
    const header = `${name}: ${JSON.stringify(fields)}${particles.length ? " + " + particles.map((p) => `${p.kind}@${p.x},${p.y}`).join(" ") : ""}\n`;
    await expect(header + bitmapGrid(renderFrame(makePose(fields), particles))).toMatchFileSnapshot(`golden/${name}.txt`);
  });
});
