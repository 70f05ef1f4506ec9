// Writes the application icons into the repository's icons/ folder. Run by hand through the
// `make-icons` script beside this file; the outputs are committed.

import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { encodeIcns, encodeIco, encodePng } from "./make-icons-formats";
import { iconImage, iconLayout } from "./make-icons-picture";

/** The sizes of the executable's icon group. */
const GROUP_SIZES = [16, 24, 32, 48, 64, 256];

// icns element types holding PNG images, by pixel size ("@2x" types share a size with another).
const ICNS_TYPES: [string, number][] = [
  ["icp4", 16],
  ["ic11", 32],
  ["icp5", 32],
  ["ic12", 64],
  ["icp6", 64],
  ["ic07", 128],
  ["ic13", 256],
  ["ic08", 256],
  ["ic14", 512],
  ["ic09", 512],
  ["ic10", 1024],
];

function main(outDir: string): void {
  const pngs = new Map<number, Buffer>();
  const png = (size: number): Buffer => {
    let bytes = pngs.get(size);
    if (bytes === undefined) {
      bytes = encodePng(iconImage(size));
      pngs.set(size, bytes);
    }
    return bytes;
  };
  const written: string[] = [];
  const write = (name: string, bytes: Uint8Array): void => {
    const path = join(outDir, name);
    writeFileSync(path, bytes);
    written.push(`${name} (${bytes.length} bytes)`);
  };

  mkdirSync(join(outDir, "group"), { recursive: true });
  write("32x32.png", png(32));
  write("128x128.png", png(128));
  write("128x128@2x.png", png(256));
  for (const size of GROUP_SIZES) write(`group/${size}x${size}.png`, png(size));
  write("icon.ico", encodeIco(GROUP_SIZES.map((size) => ({ size, png: png(size) }))));
  write("icon.icns", encodeIcns(ICNS_TYPES.map(([type, size]) => ({ type, png: png(size) }))));

  for (const size of [...pngs.keys()].sort((a, b) => a - b)) {
    const { bodySize, factor } = iconLayout(size);
    console.log(`${size} px: body size ${bodySize}, scaled ${factor}x`);
  }
  for (const line of written) console.log(`wrote icons/${line}`);
}

const outDir = process.argv[2];
if (outDir === undefined) {
  console.error("usage: make-icons.js <icons folder>");
  process.exit(2);
}
main(outDir);
