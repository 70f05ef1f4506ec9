import { readFileSync } from "node:fs";
import type { IncomingMessage, ServerResponse } from "node:http";
import { createRequire } from "node:module";
import { dirname, join } from "node:path";
import type { Plugin } from "vite";
import { defineConfig } from "vitest/config";

// The pixel font and its licence come from the `galmuri` package, under fixed names.
const galmuri = dirname(createRequire(import.meta.url).resolve("galmuri/package.json"));
const FONT_FILES: Record<string, string> = {
  "fonts/Galmuri11.ttf": join(galmuri, "dist", "Galmuri11.ttf"),
  "fonts/Galmuri-OFL.txt": join(galmuri, "ofl.md"),
};

function galmuriFont(): Plugin {
  return {
    name: "tovri-galmuri-font",
    generateBundle() {
      for (const [fileName, source] of Object.entries(FONT_FILES)) {
        this.emitFile({ type: "asset", fileName, source: readFileSync(source) });
      }
    },
    configureServer(server) {
      server.middlewares.use((req: IncomingMessage, res: ServerResponse, next: () => void) => {
        const file = FONT_FILES[(req.url ?? "").split("?")[0].replace(/^\//, "")];
        if (!file) return next();
        res.setHeader("Content-Type", file.endsWith(".ttf") ? "font/ttf" : "text/plain; charset=utf-8");
        res.end(readFileSync(file));
      });
    },
  };
}

// Three pages; the code under src/shared goes to one chunk they share (`prefs`), the cities
// table to another, and every script and style sheet gets a content-tagged name.
export default defineConfig({
  base: "./",
  plugins: [galmuriFont()],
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
        assetFileNames: "assets/[name]-[hash][extname]",
        codeSplitting: {
          groups: [
            { name: "prefs", test: /[\\/]src[\\/]shared[\\/]/ },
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
  },
});
