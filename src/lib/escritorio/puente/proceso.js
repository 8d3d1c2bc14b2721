// Process: end or restart the program.
(function () {
  const s = window.__APPSHELL__;
  if (!s) return;
  Object.defineProperty(s, "process", {
    enumerable: true,
    value: Object.freeze({
      exit: (code) => s.invoke("plugin:process|exit", { code: code === undefined ? 0 : code }),
      relaunch: () => s.invoke("plugin:process|restart"),
    }),
  });
})();
