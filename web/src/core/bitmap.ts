// An RGBA raster in the byte layout of canvas image data, with the few drawing operations the
// pet renderer needs. Colours are not premultiplied.

/** R, G, B, A bytes. */
export type Rgba = readonly [number, number, number, number];

export interface Rect {
  x: number;
  y: number;
  w: number;
  h: number;
}

/** round(v) = floor(v + 0.5): halves go up, also below zero. */
export function round(v: number): number {
  return Math.floor(v + 0.5);
}

let scratchBuffer = new Int32Array(2112);

/** A reusable list of byte offsets, so the two-pass operations allocate nothing per frame. */
export function scratch(size: number): Int32Array {
  if (scratchBuffer.length < size) scratchBuffer = new Int32Array(size);
  return scratchBuffer;
}

export class Bitmap {
  readonly width: number;
  readonly height: number;
  /** Row after row from the top; pixel (x, y) starts at byte (y * width + x) * 4. */
  readonly data: Uint8ClampedArray;

  constructor(width: number, height: number) {
    this.width = width;
    this.height = height;
    this.data = new Uint8ClampedArray(width * height * 4);
  }

  inside(x: number, y: number): boolean {
    return x >= 0 && x < this.width && y >= 0 && y < this.height;
  }

  alpha(x: number, y: number): number {
    return this.inside(x, y) ? this.data[(y * this.width + x) * 4 + 3] : 0;
  }

  filled(x: number, y: number): boolean {
    return this.alpha(x, y) > 0;
  }

  set(x: number, y: number, colour: Rgba): void {
    if (!this.inside(x, y)) return;
    const i = (y * this.width + x) * 4;
    const d = this.data;
    d[i] = colour[0];
    d[i + 1] = colour[1];
    d[i + 2] = colour[2];
    d[i + 3] = colour[3];
  }

  /** Makes the pixel transparent but keeps its colour bytes. */
  clear(x: number, y: number): void {
    if (!this.inside(x, y)) return;
    this.data[(y * this.width + x) * 4 + 3] = 0;
  }

  fill(x: number, y: number, w: number, h: number, colour: Rgba): void {
    for (let r = y; r < y + h; r++) {
      for (let c = x; c < x + w; c++) this.set(c, r, colour);
    }
  }

  /** Sets the pixel only when it is already filled. */
  recolor(x: number, y: number, colour: Rgba): void {
    if (this.filled(x, y)) this.set(x, y, colour);
  }

  /** Sets the pixel under every "#" of the rows; other characters leave pixels untouched. */
  stamp(rows: readonly string[], x: number, y: number, colour: Rgba): void {
    for (let i = 0; i < rows.length; i++) {
      const row = rows[i];
      for (let j = 0; j < row.length; j++) {
        if (row[j] === "#") this.set(x + j, y + i, colour);
      }
    }
  }

  /**
   * A one-pixel, four-connected outline around every filled area, the ring just outside the
   * bitmap included. Collected first and set afterwards so the outline never feeds itself.
   */
  outline(colour: Rgba): void {
    const { width: w, height: h, data: d } = this;
    const collected = scratch(w * h);
    let n = 0;
    // Positions outside the bitmap would be dropped when set, so only inside ones are visited;
    // a neighbour outside counts as not filled.
    for (let y = 0; y < h; y++) {
      for (let x = 0; x < w; x++) {
        const i = (y * w + x) * 4 + 3;
        if (d[i] > 0) continue;
        if ((x > 0 && d[i - 4] > 0) || (x < w - 1 && d[i + 4] > 0) || (y > 0 && d[i - w * 4] > 0) || (y < h - 1 && d[i + w * 4] > 0)) {
          collected[n++] = i - 3;
        }
      }
    }
    for (let k = 0; k < n; k++) {
      const i = collected[k];
      d[i] = colour[0];
      d[i + 1] = colour[1];
      d[i + 2] = colour[2];
      d[i + 3] = colour[3];
    }
  }

  /** Composites the source over this bitmap with its top-left at (dx, dy). */
  draw(source: Bitmap, dx = 0, dy = 0): void {
    const s = source.data;
    const t = this.data;
    for (let r = 0; r < source.height; r++) {
      const ty = r + dy;
      if (ty < 0 || ty >= this.height) continue;
      for (let i = 0; i < source.width; i++) {
        const tx = i + dx;
        if (tx < 0 || tx >= this.width) continue;
        const si = (r * source.width + i) * 4;
        const sa = s[si + 3];
        if (sa === 0) continue;
        const ti = (ty * this.width + tx) * 4;
        if (sa === 255) {
          t[ti] = s[si];
          t[ti + 1] = s[si + 1];
          t[ti + 2] = s[si + 2];
          t[ti + 3] = 255;
          continue;
        }
        const u = sa / 255;
        const d = t[ti + 3] / 255;
        const keep = d * (1 - u);
        const f = u + keep;
        t[ti] = round((s[si] * u + t[ti] * keep) / f);
        t[ti + 1] = round((s[si + 1] * u + t[ti + 1] * keep) / f);
        t[ti + 2] = round((s[si + 2] * u + t[ti + 2] * keep) / f);
        t[ti + 3] = round(f * 255);
      }
    }
  }

  /** The smallest rectangle holding every filled pixel, or null when none is filled. */
  bounds(): Rect | null {
    let minX = this.width;
    let minY = this.height;
    let maxX = -1;
    let maxY = -1;
    const d = this.data;
    for (let y = 0; y < this.height; y++) {
      for (let x = 0; x < this.width; x++) {
        if (d[(y * this.width + x) * 4 + 3] === 0) continue;
        if (x < minX) minX = x;
        if (x > maxX) maxX = x;
        if (y < minY) minY = y;
        if (y > maxY) maxY = y;
      }
    }
    return maxX < 0 ? null : { x: minX, y: minY, w: maxX - minX + 1, h: maxY - minY + 1 };
  }

  /** A copy of a rectangle; parts of it outside this bitmap come out transparent. */
  crop(x: number, y: number, w: number, h: number): Bitmap {
    const out = new Bitmap(w, h);
    if (x >= 0 && y >= 0 && x + w <= this.width && y + h <= this.height) {
      for (let r = 0; r < h; r++) {
        const from = ((y + r) * this.width + x) * 4;
        out.data.set(this.data.subarray(from, from + w * 4), r * w * 4);
      }
      return out;
    }
    for (let r = 0; r < h; r++) {
      for (let c = 0; c < w; c++) {
        if (!this.inside(x + c, y + r)) continue;
        const si = ((y + r) * this.width + x + c) * 4;
        const oi = (r * w + c) * 4;
        out.data[oi] = this.data[si];
        out.data[oi + 1] = this.data[si + 1];
        out.data[oi + 2] = this.data[si + 2];
        out.data[oi + 3] = this.data[si + 3];
      }
    }
    return out;
  }
}
