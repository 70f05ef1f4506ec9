// Decodes a PNG at build time and writes a C++ source that holds its pixels as 8-bit RGBA, so
// the executable needs no image decoder.
// Usage: node png_rgba_source.mjs <in.png> <width> <height> <out.cpp> <function name>
import { readFileSync, writeFileSync } from "node:fs";
import { inflateSync } from "node:zlib";

const [input, wantW, wantH, output, fn] = process.argv.slice(2);
const fail = (why) => {
  console.error(`${input}: ${why}`);
  process.exit(1);
};

const png = readFileSync(input);
if (!png.subarray(0, 8).equals(Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]))) fail("not a PNG file");

let header = null;
let palette = null;
let alpha = null;
const data = [];
for (let at = 8; at + 8 <= png.length; ) {
  const length = png.readUInt32BE(at);
  const type = png.toString("latin1", at + 4, at + 8);
  const body = png.subarray(at + 8, at + 8 + length);
  if (type === "IHDR") {
    header = {
      width: body.readUInt32BE(0),
      height: body.readUInt32BE(4),
      depth: body[8],
      color: body[9],
      interlace: body[12],
    };
  } else if (type === "PLTE") palette = body;
  else if (type === "tRNS") alpha = body;
  else if (type === "IDAT") data.push(body);
  else if (type === "IEND") break;
  at += 12 + length;
}
if (!header) fail("no image header");
const { width, height, depth, color, interlace } = header;
if (width !== Number(wantW) || height !== Number(wantH)) fail(`is ${width} x ${height}, not ${wantW} x ${wantH}`);
const channels = { 0: 1, 2: 3, 3: 1, 4: 2, 6: 4 }[color];
if (depth !== 8 || channels === undefined || interlace !== 0) fail("only 8-bit, non-interlaced PNG files are read");
if (color === 3 && !palette) fail("palette image without a palette");

const raw = inflateSync(Buffer.concat(data));
const stride = width * channels;
if (raw.length < (stride + 1) * height) fail("image data too short");
const pixels = Buffer.alloc(stride * height);
const paeth = (a, b, c) => {
  const p = a + b - c;
  const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
};
for (let y = 0; y < height; y++) {
  const filter = raw[y * (stride + 1)];
  for (let x = 0; x < stride; x++) {
    const v = raw[y * (stride + 1) + 1 + x];
    const a = x >= channels ? pixels[y * stride + x - channels] : 0;
    const b = y > 0 ? pixels[(y - 1) * stride + x] : 0;
    const c = x >= channels && y > 0 ? pixels[(y - 1) * stride + x - channels] : 0;
    const predicted = [0, a, b, (a + b) >> 1, paeth(a, b, c)][filter];
    if (predicted === undefined) fail(`unknown row filter ${filter}`);
    pixels[y * stride + x] = (v + predicted) & 0xff;
  }
}

const rgba = Buffer.alloc(width * height * 4);
for (let i = 0; i < width * height; i++) {
  const s = pixels.subarray(i * channels, (i + 1) * channels);
  let px;
  if (color === 6) px = [s[0], s[1], s[2], s[3]];
  else if (color === 2) px = [s[0], s[1], s[2], 255];
  else if (color === 4) px = [s[0], s[0], s[0], s[1]];
  else if (color === 0) px = [s[0], s[0], s[0], 255];
  else {
    const k = s[0];
    if (3 * k + 2 >= palette.length) fail("palette index out of range");
    px = [palette[3 * k], palette[3 * k + 1], palette[3 * k + 2], alpha && k < alpha.length ? alpha[k] : 255];
  }
  rgba.set(px, i * 4);
}

const lines = [];
for (let i = 0; i < rgba.length; i += 16) {
  lines.push("    " + Array.from(rgba.subarray(i, i + 16), (b) => `0x${b.toString(16).padStart(2, "0")},`).join(""));
}
writeFileSync(
  output,
  `// Generated from ${input.split("/").slice(-2).join("/")} by cmake/png_rgba_source.mjs; do not edit.
#include <string_view>

namespace tovri {

namespace {
constexpr unsigned char kPixels[${rgba.length}] = {
${lines.join("\n")}
};
}  // namespace

std::string_view ${fn}() {
  return {reinterpret_cast<const char*>(kPixels), sizeof kPixels};
}

}  // namespace tovri
`,
);
