// The part of the canvas a new frame changes: only that rectangle is copied, so the web view
// repaints a few pixels around a drifting "z" instead of the whole sprite.

export interface Box {
  x: number;
  y: number;
  w: number;
  h: number;
}

/** The smallest rectangle holding every pixel whose four bytes differ; none when none does. */
export function changedBox(before: Uint8ClampedArray, after: Uint8ClampedArray, width: number): Box | null {
  const a = new Uint32Array(before.buffer, before.byteOffset, before.length >> 2);
  const b = new Uint32Array(after.buffer, after.byteOffset, after.length >> 2);
  let x0 = width;
  let y0 = -1;
  let x1 = -1;
  let y1 = -1;
  for (let i = 0; i < b.length; i++) {
    if (a[i] === b[i]) continue;
    const x = i % width;
    const y = (i - x) / width;
    if (y0 < 0) y0 = y;
    y1 = y;
    if (x < x0) x0 = x;
    if (x > x1) x1 = x;
  }
  return y0 < 0 ? null : { x: x0, y: y0, w: x1 - x0 + 1, h: y1 - y0 + 1 };
}
