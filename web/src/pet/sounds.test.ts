import { describe, expect, it } from "vitest";
import { fakeWorld, settle } from "./fake-pet";
import { playSound } from "./pet";
import { soundPlayers, type AudioOut } from "./sounds";

const FILES = { tap: "/sounds/tap.wav", done: "/sounds/done.wav" };

/** An audio output that records what is asked of it; `end` ends a started play. */
function fakeOut(options: { loadFails?: string; decodeFails?: string; when?: Promise<unknown> } = {}) {
  const log: string[] = [];
  const started: { name: string; ended: () => void }[] = [];
  let made = 0;
  const load = async (file: string) => {
    log.push(`load ${file}`);
    if (file === options.loadFails) throw new Error("404");
    return new TextEncoder().encode(file).buffer as ArrayBuffer;
  };
  const makeOut = (): AudioOut<string> => {
    made += 1;
    return {
      resume: async () => void log.push("resume"),
      suspend: async () => void log.push("suspend"),
      decode: async (bytes) => {
        const name = new TextDecoder().decode(bytes);
        if (name === options.decodeFails) throw new Error("not audio");
        log.push(`decode ${name}`);
        return name;
      },
      start: (buffer, ended) => {
        log.push(`start ${buffer}`);
        const play = { name: buffer, ended };
        started.push(play);
        // Stopping ends the play at once: the harshest order for the bookkeeping.
        return { stop: () => (log.push(`stop ${buffer}`), ended()) };
      },
    };
  };
  const players = soundPlayers(FILES, load, makeOut, options.when);
  return { players, log, started, made: () => made, end: (i: number) => started[i].ended() };
}

describe("sound players", () => {
  it("makes the output and decodes every sound at once, then suspends it while nothing plays", async () => {
    const f = fakeOut();
    expect(f.made()).toBe(1);
    await settle();
    expect(f.log).toEqual([
      "load /sounds/tap.wav",
      "load /sounds/done.wav",
      "decode /sounds/tap.wav",
      "decode /sounds/done.wav",
      "suspend",
    ]);
    await f.players.done.play();
    expect(f.log.slice(5)).toEqual(["resume", "start /sounds/done.wav"]);
  });

  it.each([
    ["has come", (go: { resolve: () => void; reject: () => void }) => go.resolve()],
    ["has failed", (go: { resolve: () => void; reject: () => void }) => go.reject()],
  ])("waits to make the output and fetch the sounds until the moment given %s; a play asked for before is heard then", async (_what, settleWhen) => {
    let go!: { resolve: () => void; reject: () => void };
    const when = new Promise<void>((resolve, reject) => (go = { resolve, reject: () => reject(new Error("no start")) }));
    const f = fakeOut({ when });
    const played = f.players.done.play();
    await settle();
    expect(f.made()).toBe(0);
    expect(f.log).toEqual([]);
    settleWhen(go);
    await played;
    expect(f.made()).toBe(1);
    expect(f.log.slice(-2)).toEqual(["resume", "start /sounds/done.wav"]);
    f.end(0);
    await settle();
    expect(f.log.at(-1)).toBe("suspend");
  });

  it("a play asked for while the sounds still decode is not suspended under it", async () => {
    const f = fakeOut();
    await f.players.done.play(); // the last one decoded
    await settle();
    expect(f.log.slice(-2)).toEqual(["resume", "start /sounds/done.wav"]);
    f.end(0);
    expect(f.log.at(-1)).toBe("suspend");
  });

  it("decodes once; a new play cuts off the old one and starts afresh", async () => {
    const f = fakeOut();
    await f.players.done.play();
    await f.players.done.play();
    await f.players.tap.play();
    expect(f.log.filter((l) => l.startsWith("decode"))).toHaveLength(2);
    expect(f.log.filter((l) => /^(start|stop)/.test(l))).toEqual([
      "start /sounds/done.wav",
      "start /sounds/done.wav",
      "stop /sounds/done.wav",
      "start /sounds/tap.wav",
    ]);
    expect(f.made()).toBe(1);
  });

  it("plays only the newest of plays asked before the sound was decoded", async () => {
    const f = fakeOut();
    await Promise.all([f.players.done.play(), f.players.done.play()]);
    expect(f.log.filter((l) => l.startsWith("start"))).toEqual(["start /sounds/done.wav"]);
  });

  it("suspends the output once nothing plays, and resumes it for the next play", async () => {
    const f = fakeOut();
    await settle();
    f.log.length = 0;
    await f.players.done.play();
    await f.players.done.play(); // the first ends as it is cut off: the second still plays
    await f.players.tap.play();
    expect(f.log).not.toContain("suspend");
    f.end(2);
    expect(f.log).not.toContain("suspend");
    f.end(1);
    expect(f.log.at(-1)).toBe("suspend");
    f.end(1); // an end reported twice counts once
    expect(f.log.filter((l) => l === "suspend")).toHaveLength(1);
    await f.players.tap.play();
    expect(f.log.slice(-2)).toEqual(["resume", "start /sounds/tap.wav"]);
  });

  it.each([
    ["bytes that cannot be fetched", { loadFails: "/sounds/done.wav" }],
    ["bytes that are not audio", { decodeFails: "/sounds/done.wav" }],
  ])("%s leave the pet silent, and the other sounds still play", async (_what, options) => {
    const f = fakeOut(options);
    await expect(f.players.done.play()).rejects.toThrow();
    expect(f.started).toHaveLength(0);
    await f.players.tap.play();
    expect(f.started.map((p) => p.name)).toEqual(["/sounds/tap.wav"]);
  });

  it("a page with no audio output plays nothing and goes on", async () => {
    const world = fakeWorld();
    world.pet.sounds = soundPlayers(FILES, async () => new ArrayBuffer(4), () => {
      throw new Error("no AudioContext");
    });
    expect(() => playSound(world.pet, "done")).not.toThrow();
    await settle();
    world.pet.engine.celebrate("yay");
    expect(world.pet.engine.message?.text).toBe("yay");
  });
});
