import { describe, expect, it } from "vitest";
import { initialPane, PANE_KEY, rememberPane, type PaneStorage } from "./panes";

function memory(initial: Record<string, string> = {}): PaneStorage & { data: Record<string, string> } {
  const data = { ...initial };
  return { data, getItem: (k) => data[k] ?? null, setItem: (k, v) => void (data[k] = v) };
}

const broken: PaneStorage = {
  getItem: () => {
    throw new Error("denied");
  },
  setItem: () => {
    throw new Error("denied");
  },
};

describe("panes", () => {
  it("opens on the stored pane only when it is one", () => {
    expect(initialPane(() => memory({ [PANE_KEY]: "today" }))).toBe("today");
    for (const stored of [{}, { [PANE_KEY]: "nope" }, { [PANE_KEY]: "toString" }] as Record<string, string>[]) {
      expect(initialPane(() => memory(stored))).toBe("look");
    }
    expect(initialPane(() => broken)).toBe("look");
    expect(initialPane(() => null)).toBe("look");
  });

  it("stores each pane shown and survives a failing storage", () => {
    const m = memory();
    rememberPane(() => m, "ai");
    expect(m.data[PANE_KEY]).toBe("ai");
    expect(() => rememberPane(() => broken, "ai")).not.toThrow();
  });
});
