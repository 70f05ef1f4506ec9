// The application icon's picture: the finished default pet (tovri, default colours) drawn by the
// pet's own renderer and scaled up by a whole factor with nearest neighbour, centred.

import { Bitmap, round } from "../src/core/bitmap";
import { renderBody } from "../src/core/frame";
import { setColor } from "../src/core/palette";
import { makePose } from "../src/core/pose";

/** The default pose's body size; smaller bodies serve only icons too small for it. */
const DEFAULT_BODY = 18;
const SMALLEST_BODY = 8;

/** The finished pet without shadow at body size s, cropped to its pixels. */
export function petPicture(s: number): Bitmap {
  setColor("mint");
  const body = renderBody(makePose({ w: s, h: s, shadow: false }));
  const r = body.bounds();
  if (r === null) throw new Error(`the pet at size ${s} has no pixels`);
  return body.crop(r.x, r.y, r.w, r.h);
}

export function scaleNearest(source: Bitmap, factor: number): Bitmap {
  const out = new Bitmap(source.width * factor, source.height * factor);
  for (let y = 0; y < out.height; y++) {
    const sy = Math.floor(y / factor);
    for (let x = 0; x < out.width; x++) {
      const si = (sy * source.width + Math.floor(x / factor)) * 4;
      out.data.set(source.data.subarray(si, si + 4), (y * out.width + x) * 4);
    }
  }
  return out;
}

export interface IconLayout {
  /** Body size of the pose drawn. */
  bodySize: number;
  /** Whole scale factor. */
  factor: number;
}

/**
 * The default pet at the largest whole factor that fits, so every icon shows the same picture;
 * below its size, the largest smaller body that fits unscaled.
 */
export function iconLayout(size: number): IconLayout {
  for (let bodySize = DEFAULT_BODY; bodySize >= SMALLEST_BODY; bodySize--) {
    const p = petPicture(bodySize);
    const factor = Math.floor(size / Math.max(p.width, p.height));
    if (factor >= 1) return { bodySize, factor };
  }
  throw new Error(`no pet picture fits an icon of ${size} pixels`);
}

/** A size x size RGBA icon with the scaled pet centred on a transparent ground. */
export function iconImage(size: number): Bitmap {
  const { bodySize, factor } = iconLayout(size);
  const scaled = scaleNearest(petPicture(bodySize), factor);
  const icon = new Bitmap(size, size);
  icon.draw(scaled, round((size - scaled.width) / 2), round((size - scaled.height) / 2));
  return icon;
}
