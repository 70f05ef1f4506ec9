// The tray's picture: the shape's silhouette scaled into the tray's square in the body colour
// with an ink outline, or on macOS a black template figure the menu bar tints itself.

import { Bitmap, round } from "../core/bitmap";
import { traySilhouette } from "../core/frame";
import { currentColors, PALETTE } from "../core/palette";

export interface TrayPicture {
  /** RGBA bytes, row by row from the top. */
  rgba: Uint8ClampedArray;
  width: number;
  height: number;
  /** The menu bar colours it itself (macOS). */
  template: boolean;
}

const ICON = 32;
const FIT = 28;

/** The silhouette scaled by the largest whole factor that fits the figure in 28 × 28, centred. */
export function squareIcon(silhouette: Bitmap): { picture: Bitmap; scale: number; ox: number; oy: number } {
  const { width: w, height: h } = silhouette;
  const scale = Math.max(1, Math.floor(FIT / Math.max(w, h)));
  const ox = round((ICON - w * scale) / 2);
  const oy = round((ICON - h * scale) / 2);
  const figure = new Bitmap(ICON, ICON);
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) {
      if (silhouette.filled(x, y)) figure.fill(ox + x * scale, oy + y * scale, scale, scale, currentColors.body);
    }
  }
  figure.outline(PALETTE.ink);
  const picture = new Bitmap(ICON, ICON);
  picture.draw(figure);
  return { picture, scale, ox, oy };
}

const TEMPLATE_HEIGHT = 36;
const TEMPLATE_MARGIN = 2;

function templateIcon(silhouette: Bitmap): Bitmap {
  const { width: w, height: h } = silhouette;
  const picture = new Bitmap(w * 2 + TEMPLATE_MARGIN * 2, TEMPLATE_HEIGHT);
  const oy = round((TEMPLATE_HEIGHT - h * 2) / 2);
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) {
      if (silhouette.filled(x, y)) picture.fill(TEMPLATE_MARGIN + x * 2, oy + y * 2, 2, 2, [0, 0, 0, 255]);
    }
  }
  return picture;
}

export function trayIconImage(shape: string, platform: string): TrayPicture {
  const silhouette = traySilhouette(shape);
  if (platform === "macos") {
    const t = templateIcon(silhouette);
    return { rgba: t.data, width: t.width, height: t.height, template: true };
  }
  const { picture } = squareIcon(silhouette);
  return { rgba: picture.data, width: ICON, height: ICON, template: false };
}
