// The shell's page bridge as the page finds it at load, and the one call every module of the
// front end makes through it. Outside the shell (a page opened in an ordinary browser) there is
// none, and a call answers at once with its fallback.

export interface BridgeEvent {
  event: string;
  id: number;
  payload: unknown;
}

/** The object the shell injects into every app page as `window.__TOVRI__`. */
export interface TovriPageBridge {
  readonly label: string;
  invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown>;
  /** A call that nothing answers, not even a failure, in order with the invoked ones. */
  notify(cmd: string, args?: Record<string, unknown>): void;
  listen(event: string, handler: (e: BridgeEvent) => void): Promise<number>;
  unlisten(event: string, id: number): Promise<void>;
}

export interface BrowserWindow {
  devicePixelRatio?: number;
  innerWidth?: number;
  innerHeight?: number;
  open?(url: string): unknown;
  __TOVRI__?: TovriPageBridge;
}

export function browserWindow(): BrowserWindow | undefined {
  return (globalThis as { window?: BrowserWindow }).window;
}

// Settled once per page load; the pages also read it to skip shell-only work.
const bridge: TovriPageBridge | undefined = browserWindow()?.__TOVRI__ ?? undefined;

export const inShell: boolean = bridge !== undefined;

/** The bridge; only reached behind an `inShell` check. */
export function shell(): TovriPageBridge {
  return bridge as TovriPageBridge;
}

/**
 * Sends a command inside the shell; outside it resolves at once with the fallback (nothing when
 * none is given).
 */
export function invokeOr<T = void>(
  cmd: string,
  args: Record<string, unknown> = {},
  fallback?: T,
): Promise<T> {
  if (!inShell) return Promise.resolve(fallback as T);
  return shell().invoke(cmd, args) as Promise<T>;
}
