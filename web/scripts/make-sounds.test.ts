import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { afterAll, describe, expect, it } from "vitest";

const WEB = fileURLToPath(new URL("..", import.meta.url));
const COMMITTED = join(WEB, "public", "sounds");
const fresh = mkdtempSync(join(tmpdir(), "tovri-sounds-"));
execFileSync(process.execPath, [join(WEB, "scripts", "make-sounds.mjs"), fresh]);
afterAll(() => rmSync(fresh, { recursive: true, force: true }));

const peakOf = (samples: number[]) => samples.reduce((m, v) => Math.max(m, Math.abs(v)), 0);

function readWav(bytes: Buffer) {
  return {
    riff: bytes.toString("ascii", 0, 4) + bytes.toString("ascii", 8, 12),
    riffSize: bytes.readUInt32LE(4),
    format: bytes.readUInt16LE(20),
    channels: bytes.readUInt16LE(22),
    rate: bytes.readUInt32LE(24),
    byteRate: bytes.readUInt32LE(28),
    bits: bytes.readUInt16LE(34),
    dataTag: bytes.toString("ascii", 36, 40),
    dataSize: bytes.readUInt32LE(40),
    samples: Array.from({ length: (bytes.length - 44) / 2 }, (_, i) => bytes.readInt16LE(44 + i * 2) / 32768),
  };
}

// [name, longest it may last in seconds]: a tap is over at once, the timer bell may ring out.
describe.each([
  ["tap", 0.2],
  ["done", 1],
  ["alert", 0.6],
  ["timer", 1.6],
])("%s.wav", (name, longest) => {
  const bytes = readFileSync(join(COMMITTED, `${name}.wav`));
  const wav = readWav(bytes);

  it("is what the script makes now", () => {
    expect(readFileSync(join(fresh, `${name}.wav`)).equals(bytes)).toBe(true);
  });

  it("is 16-bit mono PCM with consistent sizes", () => {
    expect(wav).toMatchObject({ riff: "RIFFWAVE", format: 1, channels: 1, bits: 16, dataTag: "data" });
    expect(wav.byteRate).toBe(wav.rate * 2);
    expect(wav.dataSize).toBe(bytes.length - 44);
    expect(wav.riffSize).toBe(bytes.length - 8);
  });

  it("is short, audible, unclipped and ends in silence", () => {
    const seconds = wav.samples.length / wav.rate;
    const peak = peakOf(wav.samples);
    expect(seconds).toBeGreaterThan(0.05);
    expect(seconds).toBeLessThanOrEqual(longest);
    expect(peak).toBeGreaterThan(0.1);
    expect(peak).toBeLessThan(0.9);
    expect(Math.abs(wav.samples[0])).toBeLessThan(0.01);
    expect(wav.samples[wav.samples.length - 1]).toBe(0);
  });
});

it("keeps the tap the quietest and shortest of the sounds", () => {
  const loud = (name: string) => {
    const { samples } = readWav(readFileSync(join(COMMITTED, `${name}.wav`)));
    return { peak: peakOf(samples), length: samples.length };
  };
  const tap = loud("tap");
  for (const other of ["done", "alert", "timer"].map(loud)) {
    expect(tap.peak).toBeLessThan(other.peak);
    expect(tap.length).toBeLessThan(other.length);
  }
});
