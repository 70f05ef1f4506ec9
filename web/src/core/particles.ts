// Particle sprites: small stamped pictures, made once per kind and shared by every frame.

import { Bitmap, type Rgba } from "./bitmap";
import { PALETTE } from "./palette";
import type { ParticleKind } from "./pose";

export interface ParticleSprite {
  /** "#" is a pixel in the kind's colour, "." a transparent one. */
  rows: readonly string[];
  color: Rgba;
  /** Whether the sprite gets an ink outline. */
  outline: boolean;
}

export const PARTICLE_SPRITES: Readonly<Record<ParticleKind, ParticleSprite>> = Object.freeze({
  heart: { rows: [".#.#.", "#####", ".###.", "..#.."], color: PALETTE.heart, outline: true },
  zBig: { rows: ["#####", "...##", "..##.", ".##..", "#####"], color: PALETTE.sleep, outline: true },
  zSmall: { rows: ["####", "..##", ".##.", "####"], color: PALETTE.sleep, outline: true },
  sweat: { rows: [".#.", "###", "###"], color: PALETTE.sweat, outline: true },
  steam: { rows: [".##.", "####", ".##."], color: PALETTE.white, outline: true },
  star: { rows: [".#.", "###", ".#."], color: PALETTE.spark, outline: true },
  rain: { rows: ["#", "#"], color: PALETTE.rain, outline: false },
  snow: { rows: [".#.", "###", ".#."], color: PALETTE.white, outline: true },
});

const cache = new Map<ParticleKind, Bitmap>();

/** The kind's sprite with a one-pixel margin; callers only read it, it is shared. */
export function particleBitmap(kind: ParticleKind): Bitmap {
  let bitmap = cache.get(kind);
  if (bitmap === undefined) {
    const sprite = PARTICLE_SPRITES[kind];
    bitmap = new Bitmap(sprite.rows[0].length + 2, sprite.rows.length + 2);
    bitmap.stamp(sprite.rows, 1, 1, sprite.color);
    if (sprite.outline) bitmap.outline(PALETTE.ink);
    cache.set(kind, bitmap);
  }
  return bitmap;
}
