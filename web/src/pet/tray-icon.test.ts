import { afterEach, describe, expect, it } from "vitest";
import { Bitmap } from "../core/bitmap";
import { traySilhouette } from "../core/frame";
import { currentColors, PALETTE, setColor } from "../core/palette";
import { squareIcon, trayIconImage } from "./tray-icon";

function solid(w: number, h: number): Bitmap {
  const b = new Bitmap(w, h);
  b.fill(0, 0, w, h, [1, 2, 3, 255]);
  return b;
}

const px = (b: Bitmap, x: number, y: number): number[] => Array.from(b.data.subarray((y * b.width + x) * 4, (y * b.width + x) * 4 + 4));

afterEach(() => setColor("mint"));

describe("trayIconImage", () => {
  it.each([
    { w: 14, h: 13, scale: 2, ox: 2, oy: 3 },
    { w: 15, h: 15, scale: 1, ox: 9, oy: 9 },
  ])("a $w × $h silhouette is scaled by $scale at ($ox, $oy)", ({ w, h, scale, ox, oy }) => {
    const icon = squareIcon(solid(w, h));
    expect(icon).toMatchObject({ scale, ox, oy });
    const b = icon.picture.bounds();
    // The figure plus its one-pixel outline.
    expect(b).toEqual({ x: ox - 1, y: oy - 1, w: w * scale + 2, h: h * scale + 2 });
    expect(px(icon.picture, ox, oy)).toEqual([...currentColors.body]);
    expect(px(icon.picture, ox - 1, oy + 1)).toEqual([...PALETTE.ink]);
    // Diagonal corners are not outlined.
    expect(px(icon.picture, ox - 1, oy - 1)).toEqual([0, 0, 0, 0]);
  });

  it("paints the shape in the current body colour, eye holes outlined", () => {
    setColor("pink");
    const icon = trayIconImage("dog", "windows");
    expect(icon).toMatchObject({ width: 32, height: 32, template: false });
    const picture = new Bitmap(32, 32);
    picture.data.set(icon.rgba);
    const colours = new Set<string>();
    for (let i = 0; i < icon.rgba.length; i += 4) if (icon.rgba[i + 3] > 0) colours.add(String(Array.from(icon.rgba.subarray(i, i + 4))));
    expect(colours).toEqual(new Set([String(currentColors.body), String(PALETTE.ink)]));
    // dog: 16 × 13 cells, scale 1 → 28 div 16 = 1, offsets 8 and round(9.5) = 10.
    expect(traySilhouette("dog")).toMatchObject({ width: 16, height: 13 });
    expect(picture.bounds()).toEqual({ x: 7, y: 9, w: 18, h: 15 });
  });

  it("on macOS is a black template figure 36 pixels high", () => {
    const icon = trayIconImage("tovri", "macos");
    const s = traySilhouette("tovri");
    expect(icon).toMatchObject({ width: s.width * 2 + 4, height: 36, template: true });
    for (let i = 0; i < icon.rgba.length; i += 4) {
      if (icon.rgba[i + 3] > 0) expect(Array.from(icon.rgba.subarray(i, i + 4))).toEqual([0, 0, 0, 255]);
    }
  });
});
