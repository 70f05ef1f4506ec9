// Self-updating: the updater's status and the known update, the checks (at start-up, every hour
// and whenever the settings window opens), announcing a found version once a day, and installing
// it through the shell's updater, then restarting.

import { fireAndForget } from "../shared/fire-and-forget";
import { openUrl } from "../shared/facilities/opener";
import * as process from "../shared/facilities/process";
import * as updater from "../shared/facilities/updater";
import { shownText } from "../shared/shown-text";
import { siteUrl, STRINGS } from "../shared/strings";
import { refreshTray } from "./control";
import type { Updates } from "./features";
import { canNotify, markShown, shownToday } from "./notices";
import type { Pet } from "./pet";
import { drawFrame } from "./window";

export const UPDATE_STATES = [
  "idle",
  "checking",
  "available",
  "latest",
  "failed-check",
  "downloading",
  "needs-download",
  "failed-install",
] as const;
export type UpdateStatus = (typeof UPDATE_STATES)[number];

/** What the updater's check answers when a newer version is offered; only `version` is read. */
export interface UpdateRecord {
  version: string;
}

/** The shell's updater, process and opener facilities, as the updates use them. */
export interface UpdaterShell {
  /** The offered update, or null when there is none; rejects with a text when the check fails. */
  check(): Promise<UpdateRecord | null>;
  /** Downloads, verifies and installs the update the last check offered. */
  downloadAndInstall(): Promise<void>;
  restart(): Promise<void>;
  openUrl(url: string): Promise<void>;
}

export const shellUpdater: UpdaterShell = {
  check: () => updater.check<UpdateRecord>(),
  downloadAndInstall: updater.downloadAndInstall,
  restart: process.restart,
  openUrl,
};

/** An automatic check waits this long after the last successful one (59 minutes, not 60). */
export const CHECK_HOLD_BACK_MS = 3_540_000;

const OFFER_SECONDS = 30;
const OFFER_RETRIES = 60;

function failureText(e: unknown): string {
  if (typeof e === "string") return e;
  if (e instanceof Error) return e.message;
  return String(e);
}

export class PetUpdates implements Updates {
  status: UpdateStatus = "idle";
  knownUpdate: UpdateRecord | null = null;
  errorText = "";
  /** An install is past its start but not yet downloading (asking whether it can replace itself). */
  private starting = false;
  private offerHeld = false;
  /** The offer's bubble is shown and watched. */
  private offering = false;

  constructor(
    private readonly pet: Pet,
    private readonly shell: UpdaterShell = shellUpdater,
  ) {}

  known(): boolean {
    return this.knownUpdate !== null;
  }

  state(): { status: string; next: string | null } {
    return { status: this.status, next: this.knownUpdate?.version ?? null };
  }

  setUpdateState(status: UpdateStatus): void {
    this.status = status;
    fireAndForget(this.pet.emit("settings", "update-state", this.state()));
  }

  async checkUpdate(source: "auto" | "settings"): Promise<void> {
    const pet = this.pet;
    if (!pet.inShell || this.status === "downloading" || this.status === "checking") return;
    if (source === "auto" && pet.clock().getTime() - pet.prefs.values.lastUpdateCheck < CHECK_HOLD_BACK_MS) return;
    this.setUpdateState("checking");
    let answer: UpdateRecord | null;
    try {
      answer = await this.shell.check();
    } catch {
      // A failed check keeps what is known; the next automatic one is not held back.
      this.setUpdateState(this.knownUpdate ? "available" : "failed-check");
      drawFrame(pet);
      return;
    }
    const offered = answer && typeof answer.version === "string" ? answer : null;
    pet.prefs.set("lastUpdateCheck", pet.clock().getTime());
    const changed = (offered?.version ?? null) !== (this.knownUpdate?.version ?? null);
    this.knownUpdate = offered;
    if (changed) refreshTray(pet);
    this.setUpdateState(offered ? "available" : "latest");
    if (offered && source === "auto") this.announceUpdate();
    drawFrame(pet);
  }

  /**
   * Keeps the offer back for `ms` (the first start's welcome), then offers a found update as soon
   * as the bubble is free, for up to a minute: said meanwhile, the welcome would replace it.
   */
  holdOffer(ms: number): void {
    this.offerHeld = true;
    this.pet.later(ms, () => {
      this.offerHeld = false;
      let tries = OFFER_RETRIES;
      const offer = () => {
        if (!this.announceUpdate() && this.knownUpdate && tries-- > 0) this.pet.later(1000, offer);
      };
      offer();
    });
  }

  /**
   * Offers the known update unless it was shown today. It counts as shown once it has stood its
   * full time or the user has dismissed or clicked it; one replaced by another bubble before that
   * is offered again at the next check. Answers whether it is shown now.
   */
  announceUpdate(): boolean {
    const update = this.knownUpdate;
    if (!update || this.offerHeld || this.offering) return false;
    const id = "update-" + update.version;
    if (shownToday(this.pet, id) || !canNotify(this.pet)) return false;
    const e = this.pet.engine;
    e.say(STRINGS.updateFound, OFFER_SECONDS, {
      caption: "v" + shownText(update.version),
      onClick: () => {
        markShown(this.pet, id);
        fireAndForget(this.installUpdate());
      },
    });
    const shown = e.message;
    this.offering = true;
    const watch = () => {
      if (e.message === shown) {
        this.pet.later(1000, watch);
        return;
      }
      this.offering = false;
      // Gone with no other bubble in its place: its time ran out, or the user dismissed it.
      if (e.message === null) markShown(this.pet, id);
    };
    this.pet.later(1000, watch);
    return true;
  }

  async installUpdate(): Promise<void> {
    const pet = this.pet;
    if (!this.knownUpdate || this.status === "downloading" || this.starting) return;
    this.starting = true;
    let replaceable: boolean;
    try {
      replaceable = await pet.host.appReplaceable();
    } finally {
      this.starting = false;
    }
    if (!replaceable) {
      this.setUpdateState("needs-download");
      pet.engine.say(STRINGS.updateByHand, 10, { onClick: () => this.openDownloadPage() });
      this.openDownloadPage();
      drawFrame(pet);
      return;
    }
    this.setUpdateState("downloading");
    pet.engine.say(STRINGS.updateDownloading, 600);
    drawFrame(pet);
    try {
      await this.shell.downloadAndInstall();
      pet.engine.say(STRINGS.updateRestart, 5);
      drawFrame(pet);
      await this.shell.restart();
    } catch (e) {
      this.errorText = failureText(e);
      this.setUpdateState("failed-install");
      pet.engine.say(STRINGS.updateFailed, 8, { onClick: () => this.openDownloadPage() });
      drawFrame(pet);
    }
  }

  private openDownloadPage(): void {
    fireAndForget(this.shell.openUrl(siteUrl("/tovri")));
  }
}
