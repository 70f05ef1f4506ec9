// The window facility: the calling window's place, size, input and outline, and the monitors.
// Physical pixels in the answers, logical ones in `setPosition` and `setSize`. Inside the shell
// only, except `setTitle`.
import { inShell, invokeOr, shell } from "../shell-bridge";

export interface PhysicalPoint {
  x: number;
  y: number;
}

export interface PhysicalSize {
  width: number;
  height: number;
}

/** A monitor as the shell reports it, physical pixels. */
export interface Monitor {
  name: string | null;
  scaleFactor: number;
  position: PhysicalPoint;
  size: PhysicalSize;
  workArea?: { position: PhysicalPoint; size: PhysicalSize } | null;
}

function call<T>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  return shell().invoke("plugin:window|" + command, args) as Promise<T>;
}

// For the calls a moving or animated pet makes many times a second: an answer crossing back into
// the page costs both processes as much as the call.
function notify(command: string, args: Record<string, unknown>): void {
  shell().notify("plugin:window|" + command, args);
}

export const scaleFactor = (): Promise<number> => call("scale_factor");
export const primaryMonitor = (): Promise<Monitor | null> => call("primary_monitor");
export const currentMonitor = (): Promise<Monitor | null> => call("current_monitor");
export const availableMonitors = (): Promise<Monitor[]> => call("available_monitors");
export const outerPosition = (): Promise<PhysicalPoint> => call("outer_position");
export const cursorPosition = (): Promise<PhysicalPoint> => call("cursor_position");
export const setPosition = (x: number, y: number): void => notify("set_position", { x, y });
/** The same move, answered: false where the window manager keeps the window where it stands. */
export const placeAt = (x: number, y: number): Promise<boolean | null> => call("set_position", { x, y });
/** True once the button still held is let go, where the window manager's own move carried it. */
export const startDragging = (): Promise<boolean> => call("start_dragging");
export const setSize = (width: number, height: number): Promise<void> => call("set_size", { width, height });
export const show = (): Promise<void> => call("show");
export const setIgnoreCursorEvents = (ignore: boolean): Promise<void> => call("set_ignore_cursor_events", { ignore });
/** Whether the window may be cut to its outline. */
export const setShape = (rects: number[]): Promise<boolean> => call("set_shape", { rects });
export const notifyShape = (rects: number[]): void => notify("set_shape", { rects });

export async function setTitle(title: string): Promise<void> {
  if (inShell) await invokeOr("plugin:window|set_title", { title });
}
