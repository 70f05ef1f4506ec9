import { describe, expect, it } from "vitest";
import { entryLines, ladderResults, MAX_ITEMS, MAX_NAMES } from "./entries";
import { seeded } from "./fake-world";
import { initialTab } from "./tabs";

describe("entry lines", () => {
  it.each([
    ["blank lines and blanks around names", "A\n\n  B  \nC", MAX_NAMES, ["A", "B", "C"]],
    ["seven names: the first six play", "1\n2\n3\n4\n5\n6\n7", MAX_NAMES, ["1", "2", "3", "4", "5", "6"]],
    ["a carriage return is a blank", "A\r\nB\r\n \t\r\n", MAX_NAMES, ["A", "B"]],
    ["only white space", " \n\t\n", MAX_NAMES, []],
    ["thirteen items: twelve taken", Array.from({ length: 13 }, (_, i) => `i${i}`).join("\n"), MAX_ITEMS, Array.from({ length: 12 }, (_, i) => `i${i}`)],
  ])("%s", (_, text, limit, expected) => {
    expect(entryLines(text, limit)).toEqual(expected);
  });
});

describe("ladder results", () => {
  it("pads the given results with middle dots after them", () => {
    expect(ladderResults("coffee", 3, seeded(3))).toEqual(["coffee", "·", "·"]);
    const two = ladderResults("a\nb", 4, seeded(4));
    expect(two.slice(2)).toEqual(["·", "·"]);
    expect([...two.slice(0, 2)].sort()).toEqual(["a", "b"]);
  });

  it("takes three of the first six of eight results, in every order and choice", () => {
    const seen = new Set<string>();
    const random = seeded(7);
    for (let i = 0; i < 2000; i++) {
      const picked = ladderResults("r1\nr2\nr3\nr4\nr5\nr6\nr7\nr8", 3, random);
      expect(picked).toHaveLength(3);
      expect(new Set(picked).size).toBe(3);
      for (const r of picked) expect(["r1", "r2", "r3", "r4", "r5", "r6"]).toContain(r);
      seen.add(picked.join(","));
    }
    // 6 * 5 * 4 ordered choices.
    expect(seen.size).toBe(120);
  });
});

describe("the tab the address asks for", () => {
  it.each([
    ["?tab=dice", "dice"],
    ["?tab=draw", "draw"],
    ["?tab=chess", "ladder"],
    ["?tab=", "ladder"],
    ["", "ladder"],
    ["?tab=DICE", "ladder"],
  ])("%j opens %s", (search, tab) => {
    expect(initialTab(search)).toBe(tab);
  });
});
