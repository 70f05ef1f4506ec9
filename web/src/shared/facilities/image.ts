// The image facility: a picture from RGBA bytes, kept in the shell by the id it answers.
import { invokeOr } from "../shell-bridge";

export function newImage(rgba: Uint8Array | Uint8ClampedArray, width: number, height: number): Promise<number> {
  return invokeOr<number>("plugin:image|new", { rgba: Array.from(rgba), width, height }, 0);
}
