import { describe, expect, it } from "vitest";
import type { TovriPageBridge } from "../shared/host";
import { installPageBridge, type BridgeWindow } from "./page-bridge";

const TOKEN = "t0k-5f0c";

type Installed = TovriPageBridge &
  Record<"__answer", (id: number, ok: boolean, text: string) => void> &
  Record<"__event", (event: string, text: string) => void>;

function page(): { window: BridgeWindow; posts: string[]; bridge: () => Installed } {
  const posts: string[] = [];
  // The host's side, where no page code runs: kept without touching what a page can replace.
  const define = Object.defineProperty;
  const keep = (text: string) =>
    define(posts, posts.length, { value: text, writable: true, enumerable: true, configurable: true });
  const window: BridgeWindow = {
    location: { protocol: "tovri:", host: "localhost" },
    queueMicrotask: (callback) => queueMicrotask(callback),
    setTimeout: (callback) => setTimeout(callback),
    __TOVRI_POST__: (text: string) => keep(text),
  };
  installPageBridge(window, TOKEN, "pet");
  return { window, posts, bridge: () => window.__TOVRI__ as Installed };
}

const settle = () => new Promise((resolve) => setTimeout(resolve));

describe("page bridge", () => {
  it("posts the calls made at one go as one post and matches answers by id", async () => {
    const { window, posts, bridge } = page();
    expect(window.__TOVRI_POST__).toBeUndefined();
    expect(bridge().label).toBe("pet");
    const first = bridge().invoke("echo", { a: 1 });
    bridge().notify("plugin:window|set_position", { x: 2 });
    const second = bridge().invoke("plugin:store|get");
    await settle();
    expect(posts).toHaveLength(1);
    expect(JSON.parse(posts[0])).toEqual([
      { id: 1, cmd: "echo", args: { a: 1 }, token: TOKEN },
      { cmd: "plugin:window|set_position", args: { x: 2 }, token: TOKEN },
      { id: 2, cmd: "plugin:store|get", args: {}, token: TOKEN },
    ]);
    bridge().__answer(2, false, "no store");
    bridge().__answer(1, true, '{"b":[1]}');
    bridge().__answer(1, true, "7"); // answered already: ignored
    await expect(first).resolves.toEqual({ b: [1] });
    await expect(second).rejects.toBe("no store");

    // One call alone is posted as itself; its answer may be JSON that does not parse.
    const third = bridge().invoke("x", { y: [] });
    await settle();
    expect(JSON.parse(posts[1])).toEqual({ id: 3, cmd: "x", args: { y: [] }, token: TOKEN });
    bridge().__answer(3, true, "{");
    await expect(third).rejects.toMatch(/JSON/);

    // Arguments that cannot be written reject only their own call.
    const circular: Record<string, unknown> = {};
    circular.self = circular;
    await expect(bridge().invoke("x", circular)).rejects.toMatch(/circular/i);
  });

  it("hands events to the listeners of their name", async () => {
    const { posts, bridge } = page();
    const seen: unknown[] = [];
    const listening = bridge().listen("agent", (e) => seen.push(e));
    await settle();
    bridge().__answer(1, true, "41");
    await expect(listening).resolves.toBe(41);
    bridge().__event("agent", '{"state":"busy"}');
    bridge().__event("other", "{}");
    expect(seen).toEqual([{ event: "agent", id: 41, payload: { state: "busy" } }]);
    const stopped = bridge().unlisten("agent", 41);
    await settle();
    expect(JSON.parse(posts[1])).toMatchObject({ cmd: "plugin:event|unlisten", args: { event: "agent", id: 41 } });
    bridge().__answer(2, true, "null");
    await stopped;
    bridge().__event("agent", "{}");
    expect(seen).toHaveLength(1);
  });

  it("installs only on the app origin, once, and only with a way to post", () => {
    const bare = (protocol: string, host: string, post?: unknown): BridgeWindow => ({
      location: { protocol, host },
      queueMicrotask,
      setTimeout: (callback) => setTimeout(callback),
      __TOVRI_POST__: post,
    });
    for (const window of [bare("https:", "localhost", () => {}), bare("tovri:", "evil", () => {}), bare("tovri:", "localhost")]) {
      installPageBridge(window, TOKEN, "pet");
      expect(window.__TOVRI__).toBeUndefined();
    }
    const { window, bridge } = page();
    const installed = bridge();
    installPageBridge(window, "other", "pet");
    expect(window.__TOVRI__).toBe(installed);
    expect(Object.isFrozen(installed)).toBe(true);
  });

  it("keeps the token from built-ins a page script replaces after it is installed", async () => {
    const { posts, bridge } = page();
    const seen: unknown[] = [];
    const keep = Array.prototype.push.bind(seen);
    let recording = false;
    const record = (...values: unknown[]) => {
      if (recording) return;
      recording = true;
      for (const value of values) keep(value);
      recording = false;
    };
    const originals = {
      stringify: JSON.stringify,
      parse: JSON.parse,
      push: Array.prototype.push,
      map: Array.prototype.map,
      join: Array.prototype.join,
      mapSet: Map.prototype.set,
      mapGet: Map.prototype.get,
      apply: Reflect.apply,
      call: Function.prototype.call,
      bind: Function.prototype.bind,
      create: Object.create,
    };
    // What a hostile page script does: every built-in the old bridge used, replaced by one that
    // records what it is handed, and setters on the prototypes an object or array falls back to.
    JSON.stringify = ((value: unknown, ...rest: []) => {
      record(value);
      return originals.stringify(value, ...rest);
    }) as typeof JSON.stringify;
    Array.prototype.push = function (this: unknown[], ...items: unknown[]) {
      record(this, ...items);
      return originals.push.apply(this, items);
    };
    Array.prototype.map = function (this: unknown[], ...args: [never]) {
      record(this);
      return originals.map.apply(this, args);
    } as typeof Array.prototype.map;
    Array.prototype.join = function (this: unknown[], separator?: string) {
      record(this);
      return originals.join.call(this, separator);
    };
    Map.prototype.set = function (this: Map<unknown, unknown>, key: unknown, value: unknown) {
      record(key, value);
      return originals.mapSet.call(this, key, value);
    };
    Reflect.apply = ((target: () => unknown, self: unknown, args: unknown[]) => {
      record(self, args);
      return originals.apply(target, self, args);
    }) as typeof Reflect.apply;
    Object.create = ((proto: object | null) => {
      const made = originals.create(proto) as object;
      record(made);
      return made;
    }) as typeof Object.create;
    Object.defineProperty(Object.prototype, "toJSON", {
      configurable: true,
      writable: true,
      value: function (this: unknown) {
        record(this);
        return this;
      },
    });
    for (const proto of [Object.prototype, Array.prototype]) {
      for (const key of ["0", "1", "text", "token"]) {
        Object.defineProperty(proto, key, {
          configurable: true,
          set(this: object, value: unknown) {
            record(this, value);
            Object.defineProperty(this, key, { value, writable: true, enumerable: true, configurable: true });
          },
        });
      }
    }
    try {
      const answered = bridge().invoke("echo", { a: 1 });
      bridge().notify("move", { x: 1 });
      bridge().invoke("other").catch(() => {});
      await settle();
      bridge().__answer(1, true, "5");
      await expect(answered).resolves.toBe(5);
    } finally {
      for (const proto of [Object.prototype, Array.prototype]) {
        for (const key of ["0", "1", "text", "token"]) delete (proto as Record<string, unknown>)[key];
      }
      delete (Object.prototype as Record<string, unknown>).toJSON;
      JSON.stringify = originals.stringify;
      Array.prototype.push = originals.push;
      Array.prototype.map = originals.map;
      Array.prototype.join = originals.join;
      Map.prototype.set = originals.mapSet;
      Reflect.apply = originals.apply;
      Object.create = originals.create;
    }
    expect(posts).toHaveLength(1);
    expect(JSON.parse(posts[0])).toHaveLength(3);
    const leaked = seen.filter((value) => {
      if (typeof value === "string") return value.includes(TOKEN);
      try {
        return originals.stringify(value)?.includes(TOKEN) ?? false;
      } catch {
        return false; // circular: none of the bridge's own
      }
    });
    expect(leaked).toEqual([]);
  });
});
