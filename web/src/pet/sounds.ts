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
 * One player per sound name. The output is made and every sound fetched and decoded at once, or
 * once `when` has settled (making the output holds the page's thread for a while, which its first
 * frame should not wait on); doing that at the first play would delay that sound by most of a
 * second. A play starts its sound from the beginning and cuts off its own play still going; one
 * asked for before the sounds are ready plays when they are. The output is suspended while
 * nothing plays, so a quiet pet costs no audio processing. Failures leave the pet silent.
 */
export function soundPlayers<Buffer>(
  files: Readonly<Record<string, string>>,
  load: (file: string) => Promise<ArrayBuffer>,
  makeOut: () => AudioOut<Buffer>,
  when?: Promise<unknown>,
): Record<string, SoundPlayer> {
  const output = when ? when.then(makeOut, makeOut) : attempt(makeOut);
  output.catch(() => {});
  let active = 0;
  const suspendIfQuiet = (o: AudioOut<Buffer>) => {
    if (active === 0) fireAndForget(o.suspend());
  };

  const players: Record<string, SoundPlayer> = {};
  const decoding: Promise<unknown>[] = [];
  for (const [name, file] of Object.entries(files)) {
    const decoded = output.then((o) => load(file).then((bytes) => o.decode(bytes)));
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
        let made: AudioOut<Buffer> | null = null;
        try {
          const o = await output;
          made = o;
          const buffer = await decoded;
          // A newer play of this sound has been asked for meanwhile: it is the one heard.
          if (mine !== request) return;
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
            if (made) suspendIfQuiet(made);
          }
        }
      },
    };
  }
  void output.then(
    (o) => Promise.allSettled(decoding).then(() => suspendIfQuiet(o)),
    () => {},
  );
  return players;
}

function attempt<T>(make: () => T): Promise<T> {
  try {
    return Promise.resolve(make());
  } catch (e) {
    return Promise.reject(e);
  }
}
