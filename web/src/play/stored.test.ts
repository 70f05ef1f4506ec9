import { describe, expect, it } from "vitest";
import { readStored, writeStored, type TextStore } from "./stored";

function store(fail: boolean): TextStore & { kept: Map<string, string> } {
  const kept = new Map<string, string>();
  return {
    kept,
    getItem: (key) => {
      if (fail) throw new Error("refused");
      return kept.get(key) ?? null;
    },
    setItem: (key, value) => {
      if (fail) throw new Error("full");
      kept.set(key, value);
    },
  };
}

describe("stored texts", () => {
  it("keeps the whole text under its key", () => {
    const s = store(false);
    expect(readStored(s, "play.names")).toBe("");
    writeStored(s, "play.names", "가\n나\n");
    expect(readStored(s, "play.names")).toBe("가\n나\n");
    expect(readStored(s, "play.items")).toBe("");
  });

  it.each([
    ["a storage that throws", store(true)],
    ["no storage at all", null],
  ])("with %s starts empty and drops edits without an error", (_, s) => {
    expect(readStored(s, "play.names")).toBe("");
    expect(() => writeStored(s, "play.names", "A\nB")).not.toThrow();
    expect(readStored(s, "play.names")).toBe("");
  });
});
