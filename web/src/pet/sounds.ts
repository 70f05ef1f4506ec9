// The pet's sounds, played from the fetched bytes through an audio output (Web Audio in the page):
// the web view's media player cannot load the app's own scheme, but a fetch can.

import { fireAndForget } from "../shared/fire-and-forget";
import type { SoundPlayer } from "./pet";

/** A started sound. */
export interface Playing {
  stop(): void;
}

/** What the players need of the audio output; the page builds one on an AudioContext. */
export interface AudioOut<Buffer> {
  /** Resumes output; a resume after a suspend takes effect after it (they apply in order). */
  resume(): Promise<void>;
  suspend(): Promise<void>;
  decode(bytes: ArrayBuffer): Promise<Buffer>;
  /** Starts the buffer now; `ended` runs once when it ends or is stopped. */
  start(buffer: Buffer, ended: () => void): Playing;
}

/**
 * One player per sound name. The output is made and every sound fetched and decoded at once
 * (doing that at the first play delays that sound by most of a second). A play starts its sound
 * from the beginning and cuts off its own play still going. The output is suspended while nothing
 * plays, so a quiet pet costs no audio processing. Failures leave the pet silent.
 */
export function soundPlayers<Buffer>(
  files: Readonly<Record<string, string>>,
  load: (file: string) => Promise<ArrayBuffer>,
  makeOut: () => AudioOut<Buffer>,
): Record<string, SoundPlayer> {
  let out: AudioOut<Buffer> | null = null;
  let failure: unknown = null;
  try {
    out = makeOut();
  } catch (e) {
    failure = e;
  }
  let active = 0;
  const suspendIfQuiet = (o: AudioOut<Buffer>) => {
    if (active === 0) fireAndForget(o.suspend());
  };

  const players: Record<string, SoundPlayer> = {};
  const decoding: Promise<unknown>[] = [];
  for (const [name, file] of Object.entries(files)) {
    const o = out;
    const decoded = o ? load(file).then((bytes) => o.decode(bytes)) : Promise.reject(failure);
    decoded.catch(() => {});
    decoding.push(decoded);
    let current: Playing | null = null;
    let request = 0;
    players[name] = {
      play: async () => {
        const mine = ++request;
        // Counted from the request on, so a suspend for a quiet moment cannot come after this
        // play's resume; a play that starts hands its count to its end.
        active += 1;
        let started = false;
        try {
          const buffer = await decoded;
          // A newer play of this sound has been asked for meanwhile: it is the one heard.
          if (!o || mine !== request) return;
          await o.resume();
          if (mine !== request) return;
          let ended = false;
          const play: Playing = o.start(buffer, () => {
            if (ended) return;
            ended = true;
            if (current === play) current = null;
            active -= 1;
            suspendIfQuiet(o);
          });
          started = true;
          const previous = current;
          current = play;
          previous?.stop();
        } finally {
          if (!started) {
            active -= 1;
            if (o) suspendIfQuiet(o);
          }
        }
      },
    };
  }
  const o = out;
  if (o) void Promise.allSettled(decoding).then(() => suspendIfQuiet(o));
  return players;
}
