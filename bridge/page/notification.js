// Web Notifications for the dashboard, shown as desktop notifications.
//
// Replaces window.Notification with a function that forwards each notification
// to the shell's notification service. Injected into every page right after
// the bridge's own page script, before the page's scripts run. The platform
// marker below becomes a literal when the shell prepares the script.
(function () {
  "use strict";

  const bridge = window.__NORVEK_BRIDGE__;
  if (!bridge || typeof bridge.invoke !== "function") {
    return;
  }
  const invoke = bridge.invoke.bind(bridge);
  const isWindows = __NORVEK_IS_WINDOWS__;

  let permission = "default";
  // Set only while this script changes the permission itself; any other
  // assignment is the page's, and the page may not change it.
  let settingPermission = false;

  function setPermission(value) {
    settingPermission = true;
    try {
      Notification.permission = value;
    } finally {
      settingPermission = false;
    }
  }

  // Usable with and without `new`. A notification is fire-and-forget: the
  // page never sees the call's promise, so refusals stay unhandled rejections.
  function Notification(title, options) {
    if (options === undefined || options === null) {
      options = {};
    } else if (typeof options !== "object") {
      throw new TypeError("Notification options must be an object");
    }
    options.title = title;
    Object.freeze(options);
    invoke("plugin:notification|notify", { options: options });
  }

  Object.defineProperty(Notification, "permission", {
    enumerable: true,
    get: function () {
      return permission;
    },
    // A setter that throws also makes non-strict assignments fail loudly
    // instead of being ignored.
    set: function (value) {
      if (!settingPermission) {
        throw new Error("Readonly property");
      }
      permission = value;
    },
  });

  Notification.requestPermission = function () {
    return invoke("plugin:notification|request_permission").then(function (answer) {
      setPermission(answer === "prompt" || answer === "prompt-with-rationale" ? "default" : answer);
      return answer;
    });
  };

  window.Notification = Notification;

  // Settle the permission the page starts with.
  let granted;
  if (permission !== "default" || isWindows) {
    granted = Promise.resolve(permission === "granted");
  } else {
    granted = invoke("plugin:notification|is_permission_granted");
  }
  granted.then(
    function (answer) {
      setPermission(answer === null ? "default" : answer ? "granted" : "denied");
    },
    function () {
      // Refused: the permission stays "default".
    }
  );
})();
