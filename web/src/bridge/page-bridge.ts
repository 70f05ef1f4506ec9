// The page bridge: the script the shell injects into every app page at document start, built to
// `page-bridge.js` of the page build. It defines `window.__TOVRI__`: promises matched to answers
// by id, listeners kept in the page, the transport captured before any page script runs.
//
// The token it sends with every call must never reach page code. So every built-in it uses on
// the way (JSON, String, Map's methods, Reflect, Object) is taken here, before any page script can
// replace one, the messages are objects without a prototype (no `toJSON` or setter of the page's
// is met), and no array method touches a text that holds the token.

import type { BridgeEvent, TovriPageBridge } from "../shared/host";

/** What the bridge needs of the page's window. */
export interface BridgeWindow {
  location: { protocol: string; host: string };
  queueMicrotask(callback: () => void): void;
  setTimeout(callback: () => void): unknown;
  __TOVRI__?: unknown;
  __TOVRI_POST__?: unknown;
  webkit?: { messageHandlers?: { tovri?: { postMessage(text: string): void } } };
}

interface Pending {
  resolve(value: unknown): void;
  reject(reason: string): void;
}

interface Listener {
  event: string;
  handler: (e: BridgeEvent) => void;
}

interface Queued {
  id: number | undefined;
  text: string;
}

/** Defines `window.__TOVRI__` for the page of the window `label`; `token` goes with every call. */
export function installPageBridge(window: BridgeWindow, token: string, label: string): void {
  if (window.__TOVRI__ || window.location.protocol !== "tovri:" || window.location.host !== "localhost") return;
  // The page's built-ins as they are now, before any page script runs.
  const stringify = JSON.stringify;
  const parseJson = JSON.parse;
  const toText = String;
  const apply = Reflect.apply;
  const defineProperty = Object.defineProperty;
  const create = Object.create as (proto: null) => Record<string, unknown>;
  const freeze = Object.freeze;
  const PROMISE = Promise;
  const mapGet = Map.prototype.get;
  const mapSet = Map.prototype.set;
  const mapDelete = Map.prototype.delete;
  const mapForEach = Map.prototype.forEach;
  const setTimeoutOf = window.setTimeout;
  const later = window.queueMicrotask;

  // The desktop's own one-way post where its web processes offer one, else the script message
  // handler; taken off the window before any page script runs.
  const direct = window.__TOVRI_POST__;
  delete window.__TOVRI_POST__;
  const handler = window.webkit?.messageHandlers?.tovri;
  if (typeof direct !== "function" && !handler) return;
  const postVia = typeof direct === "function" ? (direct as (text: string) => void) : undefined;
  const postMessage = handler?.postMessage;
  const post = (text: string): void => {
    if (postVia) postVia(text);
    else apply(postMessage as (text: string) => void, handler, [text]);
  };

  const pending = new Map<number, Pending>();
  const listeners = new Map<number, Listener>();
  const take = (id: number): Pending | undefined => {
    const call = apply(mapGet, pending, [id]) as Pending | undefined;
    apply(mapDelete, pending, [id]);
    return call;
  };
  let next = 1;

  // The calls a page makes at one go leave as one post: each post crossing to the host wakes both
  // processes, and the host answers a post at one go too. Kept without an array's methods.
  let queued: Queued[] = [];
  let count = 0;
  const flush = (): void => {
    const batch = queued;
    const size = count;
    queued = [];
    count = 0;
    let text = batch[0].text;
    if (size > 1) {
      text = "[" + text;
      for (let i = 1; i < size; i++) text += "," + batch[i].text;
      text += "]";
    }
    try {
      post(text);
    } catch (e) {
      for (let i = 0; i < size; i++) {
        const id = batch[i].id;
        const call = id === undefined ? undefined : take(id);
        if (call) call.reject(toText(e));
      }
    }
  };
  const queue = (id: number | undefined, text: string): void => {
    if (count === 0) apply(later, window, [flush]);
    const entry = create(null) as unknown as Queued;
    entry.id = id;
    entry.text = text;
    defineProperty(queued, count, { value: entry, writable: true, enumerable: true, configurable: true });
    count++;
  };
  const messageText = (id: number | undefined, cmd: unknown, args: unknown): string => {
    const message = create(null);
    if (id !== undefined) message.id = id;
    message.cmd = toText(cmd);
    message.args = args === undefined ? {} : args;
    message.token = token;
    return stringify(message);
  };
  const send = (cmd: unknown, args: unknown): Promise<unknown> =>
    new PROMISE<unknown>((resolve, reject) => {
      const id = next++;
      let text: string;
      try {
        text = messageText(id, cmd, args);
      } catch (e) {
        reject(toText(e));
        return;
      }
      const call = create(null) as unknown as Pending;
      call.resolve = resolve;
      call.reject = reject;
      apply(mapSet, pending, [id, call]);
      queue(id, text);
    });

  // The host's answers and events come in through these two.
  const bridge: TovriPageBridge &
    Record<"__answer", (id: number, ok: boolean, text: string) => void> &
    Record<"__event", (event: string, text: string) => void> = {
    label,
    invoke: (cmd, args) => send(cmd, args),
    // Nothing comes back, not even an error: for calls made many times a second whose answer
    // nobody waits for. In order with the invoked calls.
    notify: (cmd, args) => {
      queue(undefined, messageText(undefined, cmd, args));
    },
    listen: (event, handler) =>
      send("plugin:event|listen", { event }).then((id) => {
        const entry = create(null) as unknown as Listener;
        entry.event = event;
        entry.handler = handler;
        apply(mapSet, listeners, [id, entry]);
        return id as number;
      }),
    unlisten: (event, id) => {
      apply(mapDelete, listeners, [id]);
      return send("plugin:event|unlisten", { event, id }).then(() => undefined);
    },
    __answer: (id, ok, text) => {
      const call = take(id);
      if (!call) return;
      if (!ok) {
        call.reject(text);
        return;
      }
      let value: unknown = null;
      try {
        value = parseJson(text);
      } catch (e) {
        call.reject(toText(e));
        return;
      }
      call.resolve(value);
    },
    __event: (event, text) => {
      const payload: unknown = parseJson(text);
      apply(mapForEach, listeners, [
        (entry: Listener, id: number) => {
          if (entry.event !== event) return;
          try {
            entry.handler({ event, id, payload });
          } catch (e) {
            apply(setTimeoutOf, window, [
              () => {
                throw e;
              },
            ]);
          }
        },
      ]);
    },
  };
  defineProperty(window, "__TOVRI__", { value: freeze(bridge) });
}
