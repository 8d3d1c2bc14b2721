import { defineConfig } from "vite";

// The built files are embedded in the program and served from its own origin
// under a policy that admits scripts only from our own files: no inline
// scripts, nothing fetched from the network at run time. Paths start at the
// root: any route of the app gets index.html, and its assets must resolve the
// same from /any/route as from /.
export default defineConfig({
  base: "/",
  esbuild: { jsx: "automatic", jsxImportSource: "preact" },
  server: { port: 5180, strictPort: true },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    target: "es2020",
    modulePreload: { polyfill: false },
    sourcemap: false,
  },
});
