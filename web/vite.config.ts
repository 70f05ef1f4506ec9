import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import ts from "typescript";
import type { Plugin } from "vite";
import { defineConfig } from "vitest/config";

// The pixel font comes from the `galmuri` package (the pet page's style sheet names it), as the
// package's WOFF2: a tenth of the TrueType file, read compressed. Its licence goes beside it.
const FONT = "Galmuri11.woff2";
const galmuri = dirname(createRequire(import.meta.url).resolve("galmuri/package.json"));

function galmuriLicence(): Plugin {
  return {
    name: "tovri-galmuri-licence",
    apply: "build",
    generateBundle() {
      this.emitFile({ type: "asset", fileName: "fonts/Galmuri-OFL.txt", source: readFileSync(join(galmuri, "ofl.md")) });
    },
  };
}

// The page bridge the shell injects into every app page: a plain script, not a module, so it is
// compiled on its own (its type imports fall away) and its one export becomes the function the
// shell calls. Named without a tag: the shell finds it by this name.
const BRIDGE_SOURCE = join(dirname(fileURLToPath(import.meta.url)), "src/bridge/page-bridge.ts");

function pageBridge(): Plugin {
  return {
    name: "tovri-page-bridge",
    apply: "build",
    generateBundle() {
      const compiled = ts.transpileModule(readFileSync(BRIDGE_SOURCE, "utf8"), {
        compilerOptions: { target: ts.ScriptTarget.ES2022, module: ts.ModuleKind.ESNext, removeComments: true },
      }).outputText;
      const script = compiled.replace(/^export function /m, "function ");
      if (/^\s*(import|export)\b/m.test(script)) this.error("the page bridge must stay one script without imports");
      this.emitFile({ type: "asset", fileName: "page-bridge.js", source: script });
    },
  };
}

// A module the page preloads is fetched again when imported in this web view (its custom scheme's
// answers are not kept): the shared chunks load as module scripts of the page instead, fetched
// once each and all at once, and the import finds them already in the page's module map.
function preloadsAsScripts(): Plugin {
  return {
    name: "tovri-preloads-as-scripts",
    apply: "build",
    transformIndexHtml: {
      order: "post",
      handler: (html) =>
        html.replace(
          /<link rel="modulepreload" crossorigin href="([^"]+)">/g,
          '<script type="module" crossorigin src="$1"></script>',
        ),
    },
  };
}

// Three pages; the code under src/core and src/shared goes to one chunk they share (`prefs`),
// the cities table to another, and every script and style sheet gets a content-tagged name.
export default defineConfig({
  base: "./",
  plugins: [galmuriLicence(), preloadsAsScripts(), pageBridge()],
  server: { port: 1420, strictPort: true },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    modulePreload: { polyfill: false },
    rolldownOptions: {
      input: {
        pet: "index.html",
        settings: "settings.html",
        play: "play.html",
      },
      output: {
        entryFileNames: "assets/[name]-[hash].js",
        chunkFileNames: "assets/[name]-[hash].js",
        assetFileNames: (asset) =>
          asset.names.includes(FONT) ? `fonts/${FONT}` : "assets/[name]-[hash][extname]",
        codeSplitting: {
          groups: [
            { name: "prefs", test: /[\\/]src[\\/](core|shared)[\\/]/ },
            { name: "cities", test: /[\\/]src[\\/]cities[\\/]/ },
            { name: "settings", test: /[\\/]src[\\/]settings[\\/]style\.css$/ },
          ],
        },
      },
    },
  },
  test: {
    include: ["src/**/*.test.ts", "scripts/**/*.test.ts"],
    environment: "node",
    // The icon and golden-frame checks render many frames: leave room for a busy machine.
    testTimeout: 60000,
  },
});
