// Named colours, the body colour schemes and the live colour set the renderer reads.

import { round, type Rgba } from "./bitmap";
import type { ColorId } from "./pose";

export type PaletteKey =
  | "body"
  | "bodyLight"
  | "bodyShade"
  | "ear"
  | "ink"
  | "paper"
  | "white"
  | "blush"
  | "heart"
  | "sweat"
  | "spark"
  | "sleep"
  | "keyboard"
  | "keyboardTop"
  | "keyboardKey"
  | "keyboardShade"
  | "shadow"
  | "earInner"
  | "rain";

export const PALETTE: Readonly<Record<PaletteKey, Rgba>> = Object.freeze({
  body: [32, 191, 169, 255],
  bodyLight: [143, 232, 218, 255],
  bodyShade: [23, 154, 137, 255],
  ear: [19, 143, 129, 255],
  ink: [19, 33, 44, 255],
  paper: [245, 242, 234, 255],
  white: [255, 255, 255, 255],
  blush: [255, 155, 170, 255],
  heart: [255, 92, 122, 255],
  sweat: [142, 209, 255, 255],
  spark: [255, 207, 92, 255],
  sleep: [159, 216, 255, 255],
  keyboard: [230, 224, 212, 255],
  keyboardTop: [245, 242, 234, 255],
  keyboardKey: [181, 171, 153, 255],
  keyboardShade: [201, 193, 178, 255],
  // The only translucent colour.
  shadow: [19, 33, 44, 46],
  earInner: [255, 179, 190, 255],
  rain: [127, 196, 245, 255],
});

/** Scheme ids in the order the settings page shows them. */
export const COLORS: readonly ColorId[] = Object.freeze(["mint", "pink", "yellow", "blue", "purple"] as const);

/** Body colour of each scheme; `mint` has none and uses the palette's own colours. */
export const COLOR_BODIES: Readonly<Partial<Record<ColorId, Rgba>>> = Object.freeze({
  pink: [242, 129, 152, 255],
  yellow: [240, 186, 68, 255],
  blue: [93, 160, 235, 255],
  purple: [163, 133, 226, 255],
});

export interface LiveColors {
  body: Rgba;
  light: Rgba;
  shade: Rgba;
  ear: Rgba;
}

/** The live colour set, changed in place by `setColor` so every importer sees the new scheme. */
export const currentColors: LiveColors = {
  body: PALETTE.body,
  light: PALETTE.bodyLight,
  shade: PALETTE.bodyShade,
  ear: PALETTE.ear,
};

export function mixColor(a: Rgba, b: Rgba, t: number): Rgba {
  return [round(a[0] + (b[0] - a[0]) * t), round(a[1] + (b[1] - a[1]) * t), round(a[2] + (b[2] - a[2]) * t), 255];
}

/** Switches the live colour set; an id without a body colour (mint, or unknown) gives mint. */
export function setColor(id: string): void {
  const body = Object.hasOwn(COLOR_BODIES, id) ? COLOR_BODIES[id as ColorId] : undefined;
  if (body === undefined) {
    currentColors.body = PALETTE.body;
    currentColors.light = PALETTE.bodyLight;
    currentColors.shade = PALETTE.bodyShade;
    currentColors.ear = PALETTE.ear;
    return;
  }
  currentColors.body = body;
  currentColors.light = mixColor(body, PALETTE.white, 0.55);
  currentColors.shade = mixColor(body, PALETTE.ink, 0.22);
  currentColors.ear = mixColor(body, PALETTE.ink, 0.3);
}
