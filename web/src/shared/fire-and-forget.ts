// Side effects that are started, not waited for: one that fails ends alone, and the page goes on.

export function fireAndForget(p: Promise<unknown> | void): void {
  if (p) p.catch(() => {});
}
