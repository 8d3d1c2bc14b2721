// Updater: asks the signed update feed; null when there is no update.
(function () {
  const s = window.__APPSHELL__;
  if (!s) return;
  Object.defineProperty(s, "updater", {
    enumerable: true,
    value: Object.freeze({
      check: () => s.invoke("plugin:updater|check"),
      downloadAndInstall: () => s.invoke("plugin:updater|download_and_install"),
    }),
  });
})();
