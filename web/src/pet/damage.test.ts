import { describe, expect, it } from "vitest";
import { changedBox } from "./damage";

const W = 6;
const H = 4;

function frame(changed: [number, number, number][]): Uint8ClampedArray {
  const data = new Uint8ClampedArray(W * H * 4);
  for (const [x, y, byte] of changed) data[(y * W + x) * 4 + byte] = 9;
  return data;
}

describe("changedBox", () => {
  it.each([
    ["nothing changed", [], null],
    ["one pixel's alpha only", [[5, 3, 3]], { x: 5, y: 3, w: 1, h: 1 }],
    ["one pixel's red only, top left", [[0, 0, 0]], { x: 0, y: 0, w: 1, h: 1 }],
    ["two corners of a box", [[4, 0, 1], [1, 2, 2]], { x: 1, y: 0, w: 4, h: 3 }],
    ["the whole frame", [[0, 0, 0], [5, 3, 0]], { x: 0, y: 0, w: 6, h: 4 }],
  ] as const)("%s", (_what, changed, box) => {
    expect(changedBox(frame([]), frame(changed as unknown as [number, number, number][]), W)).toEqual(box);
  });
});
