// Notifications: the page's standard Notification interface shows them; the
// shell's own notification commands are not granted to the page.
(function () {
  const s = window.__APPSHELL__;
  if (!s) return;
  Object.defineProperty(s, "notification", {
    enumerable: true,
    value: Object.freeze({
      isPermissionGranted: () => s.invoke("plugin:notification|is_permission_granted"),
      requestPermission: () => s.invoke("plugin:notification|request_permission"),
      sendNotification: (opciones) => {
        const o = typeof opciones === "string" ? { title: opciones } : opciones || {};
        new window.Notification(o.title || "", { body: o.body, icon: o.icon });
      },
    }),
  });
})();
