// Puts a raster into a canvas pixel for pixel, shown at a whole number of CSS px per pixel so
// nearest-neighbour scaling keeps it crisp at every device pixel ratio that is whole.

import type { Bitmap } from "../core/bitmap";
import { BOARD_SCALE } from "./walker";

export function showBitmap(canvas: HTMLCanvasElement, bitmap: Bitmap, scale = BOARD_SCALE): void {
  if (canvas.width !== bitmap.width) canvas.width = bitmap.width;
  if (canvas.height !== bitmap.height) canvas.height = bitmap.height;
  canvas.style.width = `${bitmap.width * scale}px`;
  canvas.style.height = `${bitmap.height * scale}px`;
  const ctx = canvas.getContext("2d");
  ctx?.putImageData(new ImageData(new Uint8ClampedArray(bitmap.data), bitmap.width, bitmap.height), 0, 0);
}
