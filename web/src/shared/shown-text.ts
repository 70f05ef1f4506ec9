// Text from outside (conversation titles, folder names, versions) as it may be shown: without
// the invisible characters that would make it read as something else.

// Control characters and format characters: the bidirectional embeddings, overrides and
// isolates, marks, zero-width space, word joiner, soft hyphen, byte order mark and the like.
// Line breaks are not kept either: they would break a caption into lines it has no room for.
const INVISIBLE = /[\p{Cc}\p{Cf}\u2028\u2029]/gu;
const WHITE = /^[\t\n\v\f\r\u0085\u2028\u2029]$/u;
// Joiners shape emoji sequences and some scripts; they cannot reorder or hide text.
const JOINERS = new Set(["\u200c", "\u200d"]);

/** White-space controls become a space; every other control or format character is dropped. */
export function shownText(text: string): string {
  return text.replace(INVISIBLE, (c) => (JOINERS.has(c) ? c : WHITE.test(c) ? " " : ""));
}
