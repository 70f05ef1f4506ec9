// The built pages in a plain browser: Debian's Chromium, driven by playwright-core, loads each
// page from a local server that sends the headers the shell sends (its content types and
// content-security policy), and the page must come up without a script error, a failed request
// or a policy violation.
//
//   node pages_in_chromium.mjs <web/dist> <fixture folder> <page-headers program>

import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { createServer } from "node:http";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const [distArg, fixturesArg, headersProgram] = process.argv.slice(2);
if (!distArg || !fixturesArg || !headersProgram) {
  console.error("usage: pages_in_chromium.mjs <web/dist> <fixture folder> <page-headers program>");
  process.exit(2);
}

// playwright-core is one of the front end's packages.
const here = dirname(fileURLToPath(import.meta.url));
const webRequire = createRequire(join(here, "..", "..", "web", "package.json"));
const { chromium } = webRequire("playwright-core");

// Every file the server answers for, by its path without the leading "/", as the shell's table
// is keyed; the fixtures sit under "fixtures/".
const files = new Map();
function addFolder(root, prefix) {
  for (const entry of readdirSync(root, { recursive: true, withFileTypes: true })) {
    if (!entry.isFile()) continue;
    const file = join(entry.parentPath, entry.name);
    files.set(prefix + file.slice(root.length + 1), file);
  }
}
addFolder(resolve(distArg), "");
addFolder(resolve(fixturesArg), "fixtures/");
const headers = JSON.parse(execFileSync(headersProgram, [...files.keys()], { encoding: "utf8" }));
const policy = headers.content_security_policy;

const CHROMIUM_ARGS = [
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];

let server;
let origin;
let profile;
let context;

before(async () => {
  server = createServer((req, res) => {
    // The browser asks for an icon of its own accord; the pages name none.
    if (req.url === "/favicon.ico") {
      res.writeHead(204).end();
      return;
    }
    const path = decodeURIComponent(new URL(req.url, "http://x").pathname).slice(1);
    const file = files.get(path);
    if (req.method !== "GET" || !file) {
      res.writeHead(404).end();
      return;
    }
    const type = headers.content_types[path];
    const sent = { "content-type": type };
    if (type.startsWith("text/html")) sent["content-security-policy"] = policy;
    res.writeHead(200, sent).end(readFileSync(file));
  });
  await new Promise((done) => server.listen(0, "127.0.0.1", done));
  origin = `http://127.0.0.1:${server.address().port}`;

  profile = mkdtempSync(join(tmpdir(), "tovri-chromium-"));
  context = await chromium.launchPersistentContext(profile, {
    executablePath: "/usr/bin/chromium",
    headless: true,
    locale: "en-US",
    args: CHROMIUM_ARGS,
  });
});

after(async () => {
  await context?.close();
  await new Promise((done) => (server ? server.close(done) : done()));
  if (profile) rmSync(profile, { recursive: true, force: true });
});

// Opens a page and gathers everything that went wrong while it loaded and settled.
async function openPage(path) {
  const page = await context.newPage();
  const problems = [];
  await page.addInitScript(() => {
    document.addEventListener("securitypolicyviolation", (ev) => {
      console.error(`policy violation: ${ev.violatedDirective} ${ev.blockedURI}`);
    });
  });
  page.on("console", (msg) => {
    if (msg.type() === "error" || msg.type() === "warning") problems.push(`console ${msg.type()}: ${msg.text()}`);
  });
  page.on("pageerror", (err) => problems.push(`script error: ${err.message}`));
  page.on("requestfailed", (req) => problems.push(`request failed: ${req.url()} ${req.failure()?.errorText}`));
  page.on("response", (res) => {
    if (res.status() >= 400) problems.push(`HTTP ${res.status()}: ${res.url()}`);
  });
  const response = await page.goto(`${origin}/${path}`, { waitUntil: "load" });
  assert.equal(response.status(), 200);
  // Let start-up timers and late font or sound requests run.
  await page.waitForTimeout(1500);
  return { page, problems };
}

describe("pages in Chromium under the content-security policy", () => {
  const pages = [
    {
      path: "index.html",
      // The pet page starts in browser mode and draws the pet into its canvas.
      ready: () => {
        const canvas = document.getElementById("pet");
        const pixels = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
        for (let i = 3; i < pixels.length; i += 4) if (pixels[i] !== 0) return true;
        return false;
      },
    },
    {
      path: "settings.html",
      // The city list is filled in behind the "off" entry of the markup.
      ready: () => document.getElementById("city").options.length > 1,
    },
    {
      path: "play.html",
      // The page built its ladder from the hint names and drew its dice.
      ready: () =>
        document.querySelectorAll("#ladder-top button.cell").length === 4 &&
        !document.getElementById("ladder-canvas").hidden &&
        document.getElementById("dice-canvas").width > 0,
    },
  ];

  for (const { path, ready } of pages) {
    it(`${path} loads without errors`, async () => {
      const { page, problems } = await openPage(path);
      try {
        assert.equal(await page.evaluate(ready), true, `${path} did not finish its start`);
        assert.deepEqual(problems, []);
      } finally {
        await page.close();
      }
    });
  }

  it("play.html shows its ladder crisp at twice the device pixel ratio", async () => {
    // A browser of its own: the shared profile's context has a device pixel ratio of 1.
    const browser = await chromium.launch({ executablePath: "/usr/bin/chromium", headless: true, args: CHROMIUM_ARGS });
    const scaled = await browser.newContext({ viewport: { width: 560, height: 800 }, deviceScaleFactor: 2 });
    const page = await scaled.newPage();
    const viewer = await scaled.newPage();
    try {
      await page.goto(`${origin}/play.html`, { waitUntil: "load" });
      await page.waitForFunction(() => !document.getElementById("ladder-canvas").hidden);
      const r = await page.evaluate(() => {
        const b = document.getElementById("ladder-canvas").getBoundingClientRect();
        return { x: b.left, y: b.top, width: b.width, height: b.height };
      });
      const png = await page.screenshot({ clip: r });
      // Blurred scaling would mix the rails into the card: only those two colours may show.
      await viewer.setContent(`<img src="data:image/png;base64,${png.toString("base64")}">`);
      const colours = await viewer.evaluate(async () => {
        const img = document.querySelector("img");
        await img.decode();
        const c = document.createElement("canvas");
        [c.width, c.height] = [img.naturalWidth, img.naturalHeight];
        const g = c.getContext("2d");
        g.drawImage(img, 0, 0);
        const d = g.getImageData(0, 0, c.width, c.height).data;
        const seen = new Set();
        for (let i = 0; i < d.length; i += 4) seen.add(`${d[i]},${d[i + 1]},${d[i + 2]}`);
        return { size: [c.width, c.height], seen: [...seen].sort() };
      });
      assert.deepEqual(colours.size, [r.width * 2, r.height * 2]);
      assert.deepEqual(colours.seen, ["126,142,154", "255,255,255"]);
    } finally {
      await browser.close();
    }
  });

  it("the policy is in force: an inline script is refused", async () => {
    const { page, problems } = await openPage("fixtures/blocked_inline.html");
    try {
      assert.equal(await page.title(), "inline script");
      assert.ok(
        problems.some((p) => p.includes("policy violation: script-src")),
        `no violation reported: ${JSON.stringify(problems)}`,
      );
    } finally {
      await page.close();
    }
  });
});
