// The store facility: one settings file of the data folder, read and written by key. Inside the
// shell only.
import { shell } from "../shell-bridge";

export async function loadStore(path: string): Promise<number> {
  return (await shell().invoke("plugin:store|load", { path })) as number;
}

export function storeGet(rid: number, key: string): Promise<{ exists: boolean; value: unknown }> {
  return shell().invoke("plugin:store|get", { rid, key }) as Promise<{ exists: boolean; value: unknown }>;
}

export async function storeSet(rid: number, key: string, value: unknown): Promise<void> {
  await shell().invoke("plugin:store|set", { rid, key, value });
}
