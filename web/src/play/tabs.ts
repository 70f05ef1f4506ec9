// The page's three games, by the ids the pet's menu and the page address use.

export const PLAY_TABS = Object.freeze(["ladder", "draw", "dice"] as const);

export type PlayTab = (typeof PLAY_TABS)[number];

export function isPlayTab(value: unknown): value is PlayTab {
  return typeof value === "string" && (PLAY_TABS as readonly string[]).includes(value);
}

/** The tab the address asks for (`?tab=`), else the ladder. */
export function initialTab(search: string): PlayTab {
  const tab = new URLSearchParams(search).get("tab");
  return isPlayTab(tab) ? tab : "ladder";
}
