// Opener: addresses go to the system's handler, within the opener's URL scope.
(function () {
  const s = window.__APPSHELL__;
  if (!s) return;
  Object.defineProperty(s, "opener", {
    enumerable: true,
    value: Object.freeze({
      openUrl: (url, openWith) => s.invoke("plugin:opener|open_url", { url, with: openWith === undefined ? null : openWith }),
      revealItemInDir: (path) => s.invoke("plugin:opener|reveal_item_in_dir", { path }),
    }),
  });
})();
