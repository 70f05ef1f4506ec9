import { afterEach, describe, expect, it } from "vitest";
import { setLanguage } from "../shared/strings";
import { agentCaption, errorText, onAgent, readAgentMessage, shortTitle } from "./agent";
import { fakeWorld } from "./fake-pet";

afterEach(() => void setLanguage("ko"));

function msg(signal: string, extra: Record<string, unknown> = {}) {
  return { agent: "claude", signal, session: "s1", title: "Fix the build", project: "tovri", detail: null, ...extra };
}

describe("captions", () => {
  it.each([
    ["18 code points stay whole", "abcdefghijklmnopqr", "abcdefghijklmnopqr"],
    ["19 keep 17 and an ellipsis", "abcdefghijklmnopqrs", "abcdefghijklmnopq…"],
    ["spaces are trimmed before counting", "   abcdefghijklmnopqr  ", "abcdefghijklmnopqr"],
    ["an emoji is one code point", "😀".repeat(18), "😀".repeat(18)],
    ["emoji cut whole", "😀".repeat(19), "😀".repeat(17) + "…"],
  ])("%s", (_name, text, expected) => {
    expect(shortTitle(text, 18)).toBe(expected);
  });

  it.each([
    [{ title: "T", project: "P" }, "Claude · T"],
    [{ title: null, project: "P" }, "Claude · P"],
    [{ title: "", project: "" }, "Claude"],
    [{ title: null, project: null, agent: "gemini" }, "gemini"],
    [{ agent: "codex" }, "Codex · Fix the build"],
    [{ title: "report\u202Egnp.exe" }, "Claude · reportgnp.exe"],
    [{ title: "\u200B\u2066\u2069", project: "P" }, "Claude · P"],
    [{ title: "a\nb" }, "Claude · a b"],
  ])("caption of %j is %s", (extra, caption) => {
    expect(agentCaption(readAgentMessage(msg("done", extra)))).toBe(caption);
  });
});

describe("errorText", () => {
  it.each([
    ["rate_limit", "사용 한도에 걸렸어요"],
    ["overloaded", "서버가 바빠요. 잠시 뒤에 다시 해요"],
    ["server_error", "서버가 바빠요. 잠시 뒤에 다시 해요"],
    ["authentication_failed", "다시 로그인해 주세요"],
    ["oauth_org_not_allowed", "다시 로그인해 주세요"],
    ["cloud_credential_error", "다시 로그인해 주세요"],
    ["billing_error", "결제 상태를 확인해 주세요"],
    ["account_on_hold", "결제 상태를 확인해 주세요"],
    ["max_output_tokens", "답이 길어서 중간에 멈췄어요"],
    ["toString", "문제가 생겨서 멈췄어요"],
    [null, "문제가 생겨서 멈췄어요"],
  ])("%s", (detail, text) => {
    expect(errorText(detail)).toBe(text);
  });
});

describe("signals", () => {
  it("done: caption with the whole 18-point title, English text, one aiDone, done sound", () => {
    setLanguage("en");
    const world = fakeWorld();
    const { pet } = world;
    onAgent(pet, msg("done", { title: "abcdefghijklmnopqr" }));
    expect(pet.engine.bubble()).toEqual({ caption: "Claude · abcdefghijklmnopqr", text: "All done" });
    expect(pet.stats.record.today.aiDone).toBe(1);
    expect(world.sounds).toEqual(["done"]);
    expect(pet.engine.particles.filter((p) => p.kind === "star")).toHaveLength(3);
    expect(world.bubble.text).toBe("All done");
  });

  it.each([
    [3, 3],
    [1.5, 1],
    ["2", 1],
    [-4, 1],
  ])("a done folded %j times by the host counts %i", (times, counted) => {
    const world = fakeWorld();
    onAgent(world.pet, msg("done", { times }));
    expect(world.pet.stats.record.today.aiDone).toBe(counted);
    expect(world.sounds).toEqual(["done"]);
  });

  it("two conversations: done for one celebrates, then the dots come back for the other", () => {
    const { pet } = fakeWorld();
    onAgent(pet, msg("start", { session: "a" }));
    onAgent(pet, msg("start", { session: "b" }));
    expect(pet.engine.bubble()?.text).toMatch(/^\.+$/);
    onAgent(pet, msg("done", { session: "a" }));
    expect(pet.engine.bubble()?.text).toBe("다 됐어요");
    pet.engine.tick(0.25);
    for (let i = 0; i < 40; i++) pet.engine.tick(0.25);
    expect(pet.engine.bubble()?.text).toMatch(/^\.+$/);
    expect([...pet.engine.working.keys()]).toEqual(["claude:b"]);
  });

  it.each([
    ["ask", "답을 기다려요", false, "alert"],
    ["choose", "골라 주세요", true, "alert"],
    ["permission", "허락이 필요해요", true, "alert"],
    ["error", "서버가 바빠요. 잠시 뒤에 다시 해요", false, "alert"],
  ])("%s shows %s, keeps working: %s", (signal, text, keeps, sound) => {
    const world = fakeWorld();
    const { pet } = world;
    onAgent(pet, msg("start"));
    onAgent(pet, msg(signal, { detail: "overloaded" }));
    expect(pet.engine.bubble()).toEqual({ caption: "Claude · Fix the build", text });
    expect(pet.engine.message && pet.engine.message.until - pet.engine.now).toBe(20);
    expect(pet.engine.thinking).toBe(keeps);
    expect(world.sounds).toEqual([sound]);
  });

  it("stopped ends the dots with no bubble; an unknown signal or a never-started one only redraws", () => {
    const world = fakeWorld();
    const { pet } = world;
    onAgent(pet, msg("start"));
    onAgent(pet, msg("stopped"));
    expect(pet.engine.bubble()).toBeNull();
    onAgent(pet, msg("stopped", { session: "never" }));
    onAgent(pet, msg("whatever"));
    onAgent(pet, null);
    expect(pet.engine.bubble()).toBeNull();
    expect(world.sounds).toEqual([]);
  });
});
