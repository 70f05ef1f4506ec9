// Text pictures of bitmaps, one character per pixel, for reviewing frames in tests and diffs.

import type { Bitmap, Rgba } from "./bitmap";
import { currentColors, PALETTE } from "./palette";

/** Legend: a character for each colour the renderer draws. */
function legend(): [string, Rgba][] {
  return [
    ["o", PALETTE.ink],
    ["b", currentColors.body],
    ["l", currentColors.light],
    ["s", currentColors.shade],
    ["e", currentColors.ear],
    ["i", PALETTE.earInner],
    ["w", PALETTE.white],
    ["p", PALETTE.blush],
    ["h", PALETTE.heart],
    ["d", PALETTE.sweat],
    ["*", PALETTE.spark],
    ["z", PALETTE.sleep],
    ["k", PALETTE.keyboard],
    ["t", PALETTE.keyboardTop],
    ["K", PALETTE.keyboardKey],
    ["S", PALETTE.keyboardShade],
    ["~", PALETTE.shadow],
    ["r", PALETTE.rain],
  ];
}

/** One line per row: "." transparent, a legend character, or "?" for any other colour. */
export function bitmapGrid(bitmap: Bitmap): string {
  const table = legend();
  const lines: string[] = [];
  for (let y = 0; y < bitmap.height; y++) {
    let line = "";
    for (let x = 0; x < bitmap.width; x++) {
      const i = (y * bitmap.width + x) * 4;
      const d = bitmap.data;
      if (d[i + 3] === 0) {
        line += ".";
        continue;
      }
      const hit = table.find(([, c]) => c[0] === d[i] && c[1] === d[i + 1] && c[2] === d[i + 2] && c[3] === d[i + 3]);
      line += hit === undefined ? "?" : hit[0];
    }
    lines.push(line);
  }
  return lines.join("\n") + "\n";
}
