// PNG, ICO and ICNS encoders for the application icons. Only what the icons need: 8-bit RGBA
// PNG images, and icon containers that hold those PNG images unchanged.

import { deflateSync } from "node:zlib";
import type { Bitmap } from "../src/core/bitmap";

const CRC_TABLE = (() => {
  const table = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c >>> 0;
  }
  return table;
})();

export function crc32(bytes: Uint8Array): number {
  let c = 0xffffffff;
  for (const b of bytes) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type: string, data: Uint8Array): Buffer {
  const out = Buffer.alloc(12 + data.length);
  out.writeUInt32BE(data.length, 0);
  out.write(type, 4, "latin1");
  out.set(data, 8);
  out.writeUInt32BE(crc32(out.subarray(4, 8 + data.length)), 8 + data.length);
  return out;
}

const PNG_SIGNATURE = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);

/** An 8-bit RGBA, non-interlaced PNG of the bitmap. */
export function encodePng(bitmap: Bitmap): Buffer {
  const { width, height, data } = bitmap;
  if (width < 1 || height < 1) throw new Error(`a PNG needs at least one pixel, not ${width} x ${height}`);
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8; // bits per channel
  header[9] = 6; // RGBA
  // Every row starts with filter type 0 (none): pixel art compresses well without filtering.
  const stride = width * 4;
  const raw = Buffer.alloc((stride + 1) * height);
  for (let y = 0; y < height; y++) raw.set(data.subarray(y * stride, (y + 1) * stride), y * (stride + 1) + 1);
  return Buffer.concat([PNG_SIGNATURE, chunk("IHDR", header), chunk("IDAT", deflateSync(raw, { level: 9 })), chunk("IEND", new Uint8Array(0))]);
}

export interface SizedPng {
  /** Width and height in pixels (square). */
  size: number;
  png: Uint8Array;
}

/** A Windows icon file holding the PNG images as they are, in the given order. */
export function encodeIco(images: readonly SizedPng[]): Buffer {
  if (images.length === 0 || images.length > 0xffff) throw new Error("an icon file needs 1 to 65535 images");
  const header = Buffer.alloc(6 + 16 * images.length);
  header.writeUInt16LE(0, 0);
  header.writeUInt16LE(1, 2); // icon, not cursor
  header.writeUInt16LE(images.length, 4);
  let offset = header.length;
  images.forEach(({ size, png }, i) => {
    if (size < 1 || size > 256) throw new Error(`an icon image is 1 to 256 pixels, not ${size}`);
    const at = 6 + 16 * i;
    header[at] = size === 256 ? 0 : size; // 0 stands for 256
    header[at + 1] = size === 256 ? 0 : size;
    header[at + 2] = 0; // no palette
    header[at + 3] = 0;
    header.writeUInt16LE(1, at + 4); // planes
    header.writeUInt16LE(32, at + 6); // bits per pixel
    header.writeUInt32LE(png.length, at + 8);
    header.writeUInt32LE(offset, at + 12);
    offset += png.length;
  });
  return Buffer.concat([header, ...images.map((image) => image.png)]);
}

export interface IcnsEntry {
  /** Four-character element type, such as "ic07" for a 128-pixel PNG. */
  type: string;
  png: Uint8Array;
}

/** A macOS icon file: the "icns" header followed by one element per image. */
export function encodeIcns(entries: readonly IcnsEntry[]): Buffer {
  const parts: Buffer[] = [];
  for (const { type, png } of entries) {
    if (!/^[\x20-\x7e]{4}$/.test(type)) throw new Error(`an icns element type is four characters, not "${type}"`);
    const head = Buffer.alloc(8);
    head.write(type, 0, "latin1");
    head.writeUInt32BE(8 + png.length, 4);
    parts.push(head, Buffer.from(png));
  }
  const head = Buffer.alloc(8);
  head.write("icns", 0, "latin1");
  head.writeUInt32BE(8 + parts.reduce((n, p) => n + p.length, 0), 4);
  return Buffer.concat([head, ...parts]);
}
