// The built pages in a plain browser: Debian's Chromium, driven by playwright-core, loads each
// page from a local server that sends the app's content-security policy, and the page must come
// up without a script error, a failed request or a policy violation.
//
//   node pages_in_chromium.mjs <web/dist> <policy file> <fixture folder>

import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, readFileSync, rmSync, statSync } from "node:fs";
import { createServer } from "node:http";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { dirname, extname, join, normalize, resolve, sep } from "node:path";
import { fileURLToPath } from "node:url";

const [distArg, policyArg, fixturesArg] = process.argv.slice(2);
if (!distArg || !policyArg || !fixturesArg) {
  console.error("usage: pages_in_chromium.mjs <web/dist> <policy file> <fixture folder>");
  process.exit(2);
}
const dist = resolve(distArg);
const fixtures = resolve(fixturesArg);
const policy = readFileSync(policyArg, "utf8").trim();

// playwright-core is one of the front end's packages.
const here = dirname(fileURLToPath(import.meta.url));
const webRequire = createRequire(join(here, "..", "..", "web", "package.json"));
const { chromium } = webRequire("playwright-core");

const TYPES = {
  ".html": "text/html",
  ".js": "text/javascript",
  ".css": "text/css",
  ".ttf": "font/ttf",
  ".txt": "text/plain; charset=utf-8",
  ".wav": "audio/wav",
  ".png": "image/png",
  ".svg": "image/svg+xml",
  ".ico": "image/x-icon",
};

// Files under the root only; the policy goes on every HTML page, as the shell sends it.
function serveFolder(root, url) {
  const path = decodeURIComponent(new URL(url, "http://x").pathname);
  const file = normalize(join(root, path));
  if (!file.startsWith(root + sep)) return null;
  try {
    if (!statSync(file).isFile()) return null;
  } catch {
    return null;
  }
  return { file, type: TYPES[extname(file)] ?? "application/octet-stream" };
}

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
    const fixture = req.url.startsWith("/fixtures/");
    const found = fixture ? serveFolder(fixtures, req.url.slice("/fixtures".length)) : serveFolder(dist, req.url);
    if (req.method !== "GET" || !found) {
      res.writeHead(404).end();
      return;
    }
    const headers = { "content-type": found.type };
    if (found.type === "text/html") headers["content-security-policy"] = policy;
    res.writeHead(200, headers).end(readFileSync(found.file));
  });
  await new Promise((done) => server.listen(0, "127.0.0.1", done));
  origin = `http://127.0.0.1:${server.address().port}`;

  profile = mkdtempSync(join(tmpdir(), "tovri-chromium-"));
  context = await chromium.launchPersistentContext(profile, {
    executablePath: "/usr/bin/chromium",
    headless: true,
    locale: "en-US",
    args: [
      "--no-sandbox",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
    ],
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
      // The page's own script was fetched (and, with no error reported, ran).
      ready: () =>
        performance.getEntriesByType("resource").some((entry) => /\/assets\/play-[^/]+\.js$/.test(entry.name)),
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
