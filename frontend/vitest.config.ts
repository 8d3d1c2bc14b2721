import { defineConfig } from "vitest/config";

// Offline unit and view tests: Preact views render into happy-dom against a
// fake bridge (pruebas/puente.ts); nothing leaves the machine.
export default defineConfig({
  esbuild: { jsx: "automatic", jsxImportSource: "preact" },
  test: {
    environment: "happy-dom",
    include: ["pruebas/**/*.test.{ts,tsx}"],
    watch: false,
    // Watchdogs only: time in the tests is the injected clock's, and only a
    // test that hangs reaches these on however busy a machine.
    testTimeout: 60_000,
    hookTimeout: 60_000,
  },
});
