import { describe, expect, it } from "vitest";
import { shownText } from "./shown-text";

describe("shownText", () => {
  it.each([
    ["a right-to-left override cannot turn a name around", "report\u202Egnp.exe", "reportgnp.exe"],
    ["isolates, embeddings and marks", "\u2067a\u2069\u202Ab\u202C\u200Fc\u061C", "abc"],
    ["zero-width and other format characters", "x\u200By\u2060z\uFEFF\u00AD!", "xyz!"],
    ["controls other than white space", "a\u0000b\u0007c\u007Fd\u009Be", "abcde"],
    ["line breaks and tabs become spaces", "one\ntwo\tthree\r\u2028four", "one two three  four"],
    ["joiners of emoji stay", "\u{1F469}\u200D\u{1F4BB} ok", "\u{1F469}\u200D\u{1F4BB} ok"],
    ["plain text of any script stays", "새 대화 · مرحبا", "새 대화 · مرحبا"],
  ])("%s", (_, input, shown) => {
    expect(shownText(input)).toBe(shown);
  });
});
