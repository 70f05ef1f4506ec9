#!/usr/bin/env node
// Makes the pet's own sounds. Run by hand from web/ and commit the results:
//
//   node scripts/make-sounds.mjs            (writes public/sounds/*.wav)
//   node scripts/make-sounds.mjs OUT_DIR    (writes them into OUT_DIR instead)
//
// Everything is synthesised from sine partials with exponential decays: no randomness, so the same
// script always writes the same bytes. Mono, 16-bit PCM, 44.1 kHz.

import { mkdirSync, writeFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

export const SAMPLE_RATE = 44100;

/**
 * One struck tone: `partials` are [frequency ratio, amplitude, decay time constant in seconds],
 * summed from `at` seconds on. A 3 ms attack keeps the start from clicking.
 */
function tone(out, { at, freq, gain, partials }) {
  const first = Math.round(at * SAMPLE_RATE);
  const attack = 0.003 * SAMPLE_RATE;
  for (let i = first; i < out.length; i++) {
    const t = (i - first) / SAMPLE_RATE;
    let v = 0;
    for (const [ratio, amp, decay] of partials) {
      v += amp * Math.exp(-t / decay) * Math.sin(2 * Math.PI * freq * ratio * t);
    }
    const env = Math.min(1, (i - first) / attack);
    out[i] += gain * env * v;
  }
}

function render(seconds, tones) {
  const out = new Float64Array(Math.round(seconds * SAMPLE_RATE));
  for (const t of tones) tone(out, t);
  // A short fade at the end so the last sample is silence whatever the decays left.
  const fade = Math.round(0.02 * SAMPLE_RATE);
  for (let i = 0; i < fade; i++) out[out.length - 1 - i] *= i / fade;
  return out;
}

/** A RIFF/WAVE file of 16-bit mono PCM. Samples are clamped to -1..1. */
export function wavBytes(samples) {
  const data = Buffer.alloc(samples.length * 2);
  for (let i = 0; i < samples.length; i++) {
    const s = Math.max(-1, Math.min(1, samples[i]));
    data.writeInt16LE(Math.round(s * 32767), i * 2);
  }
  const header = Buffer.alloc(44);
  header.write("RIFF", 0, "ascii");
  header.writeUInt32LE(36 + data.length, 4);
  header.write("WAVE", 8, "ascii");
  header.write("fmt ", 12, "ascii");
  header.writeUInt32LE(16, 16); // fmt chunk size
  header.writeUInt16LE(1, 20); // PCM
  header.writeUInt16LE(1, 22); // mono
  header.writeUInt32LE(SAMPLE_RATE, 24);
  header.writeUInt32LE(SAMPLE_RATE * 2, 28); // bytes per second
  header.writeUInt16LE(2, 32); // bytes per frame
  header.writeUInt16LE(16, 34); // bits per sample
  header.write("data", 36, "ascii");
  header.writeUInt32LE(data.length, 40);
  return Buffer.concat([header, data]);
}

// Soft, round partials for the small sounds; a bell's inharmonic ones for the timer.
const SOFT = [
  [1, 1, 0.05],
  [2, 0.2, 0.02],
];
const CHIME = [
  [1, 1, 0.22],
  [2, 0.25, 0.1],
  [3, 0.08, 0.05],
];
const PING = [
  [1, 1, 0.12],
  [2.01, 0.3, 0.05],
];
const BELL = [
  [1, 1, 0.55],
  [2.76, 0.45, 0.25],
  [5.4, 0.22, 0.1],
  [8.93, 0.1, 0.05],
];

export const SOUNDS = {
  // A click on the pet: one quiet, low-pitched knock, over in a tenth of a second.
  tap: () => render(0.12, [{ at: 0, freq: 660, gain: 0.32, partials: SOFT }]),
  // Work finished: a rising major arpeggio (C6, E6, G6, C7).
  done: () =>
    render(0.75, [
      { at: 0, freq: 1046.5, gain: 0.22, partials: CHIME },
      { at: 0.09, freq: 1318.5, gain: 0.22, partials: CHIME },
      { at: 0.18, freq: 1568.0, gain: 0.22, partials: CHIME },
      { at: 0.27, freq: 2093.0, gain: 0.2, partials: CHIME },
    ]),
  // Something needs the user: two bright pings a fifth apart, the second one higher.
  alert: () =>
    render(0.45, [
      { at: 0, freq: 1174.7, gain: 0.34, partials: PING },
      { at: 0.15, freq: 1760.0, gain: 0.34, partials: PING },
    ]),
  // A focus or rest period ended: a small bell struck twice, ringing out.
  timer: () =>
    render(1.4, [
      { at: 0, freq: 880, gain: 0.3, partials: BELL },
      { at: 0.35, freq: 880, gain: 0.3, partials: BELL },
    ]),
};

export function writeSounds(outDir) {
  mkdirSync(outDir, { recursive: true });
  const written = [];
  for (const [name, make] of Object.entries(SOUNDS)) {
    const path = join(outDir, `${name}.wav`);
    writeFileSync(path, wavBytes(make()));
    written.push(path);
  }
  return written;
}

const here = dirname(fileURLToPath(import.meta.url));
if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const outDir = process.argv[2] ? resolve(process.argv[2]) : join(here, "..", "public", "sounds");
  for (const path of writeSounds(outDir)) console.log(path);
}
