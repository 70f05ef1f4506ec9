import { readFileSync } from "node:fs";
import { join } from "node:path";
import { inflateSync } from "node:zlib";
import { describe, expect, it } from "vitest";
import { Bitmap } from "../src/core/bitmap";
import { renderBody } from "../src/core/frame";
import { makePose } from "../src/core/pose";
import { crc32, encodeIcns, encodeIco, encodePng } from "./make-icons-formats";
import { iconImage, iconLayout, petPicture, scaleNearest } from "./make-icons-picture";

const ICONS = join(__dirname, "..", "..", "icons");

/** Reads back a PNG as written here (RGBA, filter 0), checking every chunk's CRC. */
function decodePng(png: Uint8Array): Bitmap {
  const buf = Buffer.from(png);
  expect(buf.subarray(0, 8)).toEqual(Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]));
  let at = 8;
  let width = 0;
  let height = 0;
  const idat: Buffer[] = [];
  const types: string[] = [];
  while (at < buf.length) {
    const length = buf.readUInt32BE(at);
    const type = buf.toString("latin1", at + 4, at + 8);
    const data = buf.subarray(at + 8, at + 8 + length);
    expect(buf.readUInt32BE(at + 8 + length), type).toBe(crc32(buf.subarray(at + 4, at + 8 + length)));
    types.push(type);
    if (type === "IHDR") {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      expect([...data.subarray(8)]).toEqual([8, 6, 0, 0, 0]);
    }
    if (type === "IDAT") idat.push(data);
    at += 12 + length;
  }
  expect(types).toEqual(["IHDR", "IDAT", "IEND"]);
  const raw = inflateSync(Buffer.concat(idat));
  const bitmap = new Bitmap(width, height);
  for (let y = 0; y < height; y++) {
    expect(raw[y * (width * 4 + 1)]).toBe(0);
    bitmap.data.set(raw.subarray(y * (width * 4 + 1) + 1, (y + 1) * (width * 4 + 1)), y * width * 4);
  }
  return bitmap;
}

describe("icon file formats", () => {
  it("crc32 matches the standard check values", () => {
    expect(crc32(Buffer.from("123456789"))).toBe(0xcbf43926);
    expect(crc32(Buffer.from("IEND"))).toBe(0xae426082);
  });

  it("a PNG reads back with the exact RGBA bytes, translucent pixels included", () => {
    const b = new Bitmap(3, 2);
    b.set(0, 0, [1, 2, 3, 255]);
    b.set(2, 1, [19, 33, 44, 46]);
    b.data[4 + 0] = 77; // colour bytes of a transparent pixel are kept as well
    const back = decodePng(encodePng(b));
    expect([back.width, back.height]).toEqual([3, 2]);
    expect(Buffer.from(back.data)).toEqual(Buffer.from(b.data));
  });

  it("an ICO holds the PNG images unchanged, 256 written as 0", () => {
    const a = encodePng(new Bitmap(16, 16));
    const c = encodePng(new Bitmap(256, 256));
    const ico = encodeIco([
      { size: 16, png: a },
      { size: 256, png: c },
    ]);
    expect([ico.readUInt16LE(0), ico.readUInt16LE(2), ico.readUInt16LE(4)]).toEqual([0, 1, 2]);
    const entry = (i: number) => {
      const at = 6 + 16 * i;
      return { w: ico[at], h: ico[at + 1], planes: ico.readUInt16LE(at + 4), bits: ico.readUInt16LE(at + 6), length: ico.readUInt32LE(at + 8), offset: ico.readUInt32LE(at + 12) };
    };
    expect(entry(0)).toEqual({ w: 16, h: 16, planes: 1, bits: 32, length: a.length, offset: 38 });
    expect(entry(1)).toEqual({ w: 0, h: 0, planes: 1, bits: 32, length: c.length, offset: 38 + a.length });
    expect(ico.subarray(38 + a.length)).toEqual(c);
    expect(ico.length).toBe(38 + a.length + c.length);
  });

  it("an ICNS is its header and one typed, sized element per image", () => {
    const a = encodePng(new Bitmap(16, 16));
    const icns = encodeIcns([
      { type: "icp4", png: a },
      { type: "ic07", png: a },
    ]);
    expect(icns.toString("latin1", 0, 4)).toBe("icns");
    expect(icns.readUInt32BE(4)).toBe(icns.length);
    expect([icns.toString("latin1", 8, 12), icns.readUInt32BE(12)]).toEqual(["icp4", 8 + a.length]);
    const second = 16 + a.length;
    expect([icns.toString("latin1", second, second + 4), icns.readUInt32BE(second + 4)]).toEqual(["ic07", 8 + a.length]);
    expect(icns.subarray(second + 8)).toEqual(a);
  });

  it("refuses what the formats cannot hold", () => {
    expect(() => encodePng(new Bitmap(0, 4))).toThrow(/at least one pixel/);
    expect(() => encodeIco([])).toThrow(/1 to 65535/);
    expect(() => encodeIco([{ size: 512, png: new Uint8Array(1) }])).toThrow(/1 to 256/);
    expect(() => encodeIcns([{ type: "ic7", png: new Uint8Array(1) }])).toThrow(/four characters/);
  });
});

describe("icon picture", () => {
  it("scales with nearest neighbour: every block is one source pixel", () => {
    const source = petPicture(18);
    const scaled = scaleNearest(source, 3);
    expect([scaled.width, scaled.height]).toEqual([source.width * 3, source.height * 3]);
    for (let y = 0; y < scaled.height; y++) {
      for (let x = 0; x < scaled.width; x++) {
        const s = (Math.floor(y / 3) * source.width + Math.floor(x / 3)) * 4;
        const t = (y * scaled.width + x) * 4;
        for (let k = 0; k < 4; k++) if (scaled.data[t + k] !== source.data[s + k]) throw new Error(`pixel ${x},${y} is not its source pixel`);
      }
    }
  });

  it("is the default pet drawn by the renderer, whole-number scaled and centred", () => {
    const body = renderBody(makePose({ shadow: false }));
    const r = body.bounds()!;
    expect(Buffer.from(petPicture(18).data)).toEqual(Buffer.from(body.crop(r.x, r.y, r.w, r.h).data));
    expect(iconLayout(24)).toEqual({ bodySize: 18, factor: 1 });
    expect(iconLayout(256)).toEqual({ bodySize: 18, factor: 10 });
    // Too small for the default pet: a smaller body, unscaled.
    const small = iconLayout(16);
    expect(small.factor).toBe(1);
    expect(small.bodySize).toBeLessThan(18);
    const icon = iconImage(256);
    expect(icon.bounds()).toEqual({ x: 8, y: 13, w: 240, h: 230 });
  });
});

describe("committed icons", () => {
  const file = (name: string) => readFileSync(join(ICONS, name));
  const pixels = (b: Bitmap) => Buffer.from(b.data);

  it.each([
    ["32x32.png", 32],
    ["128x128.png", 128],
    ["128x128@2x.png", 256],
    ...[16, 24, 32, 48, 64, 256].map((s): [string, number] => [`group/${s}x${s}.png`, s]),
  ])("%s shows the current renderer's picture (run web/scripts/make-icons after changing it)", (name, size) => {
    const png = decodePng(file(name));
    expect([png.width, png.height]).toEqual([size, size]);
    expect(pixels(png)).toEqual(pixels(iconImage(size)));
  });

  it("icon.ico holds the six group images in order, each a 32-bit PNG", () => {
    const ico = file("icon.ico");
    expect(ico.readUInt16LE(4)).toBe(6);
    [16, 24, 32, 48, 64, 256].forEach((size, i) => {
      const at = 6 + 16 * i;
      const length = ico.readUInt32LE(at + 8);
      const offset = ico.readUInt32LE(at + 12);
      expect(ico[at] === 0 ? 256 : ico[at]).toBe(size);
      expect(ico.subarray(offset, offset + length)).toEqual(file(`group/${size}x${size}.png`));
    });
  });

  it("icon.icns holds PNG elements from 16 to 1024 pixels", () => {
    const icns = file("icon.icns");
    expect(icns.readUInt32BE(4)).toBe(icns.length);
    const found: string[] = [];
    for (let at = 8; at < icns.length; at += icns.readUInt32BE(at + 4)) {
      const type = icns.toString("latin1", at, at + 4);
      const png = decodePng(icns.subarray(at + 8, at + icns.readUInt32BE(at + 4)));
      found.push(`${type}:${png.width}`);
    }
    expect(found).toEqual(["icp4:16", "ic11:32", "icp5:32", "ic12:64", "icp6:64", "ic07:128", "ic13:256", "ic08:256", "ic14:512", "ic09:512", "ic10:1024"]);
  });
});
