// The front end's lint: promises that nobody waits for must say so, names follow the code's own
// style, the device pixel ratio comes only through the pet's injected source, and no module
// imports itself round a circle (type imports included: a circle of types is still a tangle).
// The circle check does not follow packages: none of them imports our modules, and following them
// was most of the lint's time.

import { defineConfig } from "eslint/config";
import { createNodeResolver, importX } from "eslint-plugin-import-x";
import tseslint from "typescript-eslint";

const devicePixelRatioRule = "Read the device pixel ratio through the pet's injected `devicePixelRatio` source.";

export default defineConfig(
  { ignores: ["dist/", "node_modules/", "**/*.js", "**/*.mjs"] },
  {
    files: ["**/*.ts"],
    languageOptions: {
      parser: tseslint.parser,
      parserOptions: { projectService: true, tsconfigRootDir: import.meta.dirname },
    },
    plugins: { "@typescript-eslint": tseslint.plugin, "import-x": importX },
    settings: {
      "import-x/extensions": [".ts", ".js"],
      "import-x/parsers": { "@typescript-eslint/parser": [".ts"] },
      "import-x/resolver-next": [createNodeResolver({ extensions: [".ts", ".js", ".json"] })],
    },
    linterOptions: { reportUnusedDisableDirectives: "error" },
    rules: {
      "@typescript-eslint/no-floating-promises": "error",
      "@typescript-eslint/naming-convention": [
        "error",
        { selector: "default", format: ["camelCase"], leadingUnderscore: "allow" },
        { selector: "variable", format: ["camelCase", "UPPER_CASE"], leadingUnderscore: "allow" },
        { selector: "variable", modifiers: ["destructured"], format: null },
        { selector: "import", format: ["camelCase", "PascalCase"] },
        { selector: "typeLike", format: ["PascalCase"] },
        // Keys of records and payloads are data (hook fields, settings keys, command names).
        { selector: ["property", "parameterProperty", "accessor", "objectLiteralMethod"], format: null },
      ],
      "no-restricted-globals": ["error", { name: "devicePixelRatio", message: devicePixelRatioRule }],
      "no-restricted-properties": [
        "error",
        { object: "window", property: "devicePixelRatio", message: devicePixelRatioRule },
        { object: "globalThis", property: "devicePixelRatio", message: devicePixelRatioRule },
        { object: "self", property: "devicePixelRatio", message: devicePixelRatioRule },
      ],
      "import-x/no-cycle": ["error", { includeTypes: true, ignoreExternal: true }],
    },
  },
  {
    // Where the pet page builds that source from the browser window.
    files: ["src/pet/main.ts"],
    rules: { "no-restricted-properties": "off" },
  },
);
