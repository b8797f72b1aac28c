"""A tray host of our own on the session bus: a StatusNotifierWatcher that items
register with, and the host-side calls that read an item and its menu and click it.

The watcher runs in a thread with its own GLib main context, so the cases can block
freely; the reads and clicks are synchronous calls from the case's thread.
"""

import os
import threading
import time
from dataclasses import dataclass, field

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

from .waiting import wait_until  # noqa: E402

WATCHER_NAME = "org.kde.StatusNotifierWatcher"
WATCHER_PATH = "/StatusNotifierWatcher"
ITEM_INTERFACE = "org.kde.StatusNotifierItem"
MENU_INTERFACE = "com.canonical.dbusmenu"

WATCHER_XML = """
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
    <signal name="StatusNotifierHostUnregistered"/>
  </interface>
</node>
"""


@dataclass
class MenuEntry:
    """One com.canonical.dbusmenu entry, with the protocol's defaults filled in."""
    id: int
    label: str = ""
    enabled: bool = True
    visible: bool = True
    type: str = "standard"
    children_display: str = ""
    icon_name: str = ""
    has_icon_data: bool = False
    toggle_type: str = ""
    toggle_state: int = -1
    shortcut: list = field(default_factory=list)
    disposition: str = "normal"
    children: list = field(default_factory=list)
    properties: dict = field(default_factory=dict)

    @classmethod
    def from_layout(cls, layout):
        entry_id, props, children = layout
        return cls(
            id=entry_id,
            label=props.get("label", ""),
            enabled=props.get("enabled", True),
            visible=props.get("visible", True),
            type=props.get("type", "standard"),
            children_display=props.get("children-display", ""),
            icon_name=props.get("icon-name", ""),
            has_icon_data=len(props.get("icon-data", b"")) > 0,
            toggle_type=props.get("toggle-type", ""),
            toggle_state=props.get("toggle-state", -1),
            shortcut=props.get("shortcut", []),
            disposition=props.get("disposition", "normal"),
            children=[cls.from_layout(child) for child in children],
            properties=dict(props),
        )

    def summary(self):
        """The fields a user sees, as a plain tuple, for exact comparisons in cases."""
        return (self.label, self.type, self.enabled, self.visible, self.children_display,
                self.icon_name, self.has_icon_data, self.toggle_type)


@dataclass
class TrayItem:
    """A registered StatusNotifierItem: the bus name that owns it and its object path."""
    service: str      # the string listed in RegisteredStatusNotifierItems
    bus_name: str
    path: str
    owner_pid: int
    registered_at: float


class TrayHost:
    """StatusNotifierWatcher and host on one bus. Start with start(), end with stop()."""

    def __init__(self, bus_address):
        self.bus_address = bus_address
        self._lock = threading.Condition()
        self._items = {}          # service -> TrayItem
        self._history = []        # every TrayItem ever registered, in order
        self._events = []         # (monotonic time, "registered"/"unregistered", service)
        self._hosts = set()
        self._thread = None
        self._loop = None
        self._context = None
        self._started = threading.Event()
        self._start_error = None
        self.connection = None

    # ------------------------------------------------------------------ life
    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()

    def start(self):
        self._thread = threading.Thread(target=self._run, name="tray-watcher", daemon=True)
        self._thread.start()
        if not self._started.wait(20):
            raise RuntimeError("tray watcher did not start")
        if self._start_error:
            raise RuntimeError(f"tray watcher failed to start: {self._start_error}")
        return self

    def stop(self):
        if self._loop is not None:
            self._context.invoke_full(GLib.PRIORITY_DEFAULT, self._quit)
            self._thread.join(10)
            self._loop = None

    def _quit(self):
        self._loop.quit()
        return False

    def _run(self):
        self._context = GLib.MainContext.new()
        self._context.push_thread_default()
        try:
            flags = (Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
                     | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)
            self.connection = Gio.DBusConnection.new_for_address_sync(self.bus_address, flags, None, None)
            self.connection.set_exit_on_close(False)
            interface = Gio.DBusNodeInfo.new_for_xml(WATCHER_XML).interfaces[0]
            self._registration = self.connection.register_object(
                WATCHER_PATH, interface, self._on_method_call, self._on_get_property, None)
            self._owner_subscription = self.connection.signal_subscribe(
                "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged",
                "/org/freedesktop/DBus", None, Gio.DBusSignalFlags.NONE, self._on_name_owner_changed)
            # Our own host name, so that the watcher can truthfully say a host is present.
            self._call_bus("RequestName", GLib.Variant("(su)", (f"org.kde.StatusNotifierHost-{os.getpid()}", 4)))
            reply = self._call_bus("RequestName", GLib.Variant("(su)", (WATCHER_NAME, 4)))
            if reply.unpack()[0] != 1:
                raise RuntimeError(f"could not become the primary owner of {WATCHER_NAME}")
            self._hosts.add(f"org.kde.StatusNotifierHost-{os.getpid()}")
            self._loop = GLib.MainLoop.new(self._context, False)
        except Exception as error:  # noqa: BLE001 - reported to start()
            self._start_error = error
            self._started.set()
            self._context.pop_thread_default()
            return
        self._started.set()
        self._loop.run()
        self.connection.unregister_object(self._registration)
        self.connection.signal_unsubscribe(self._owner_subscription)
        self.connection.close_sync(None)
        self._context.pop_thread_default()

    def _call_bus(self, method, args):
        return self.connection.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                         method, args, None, Gio.DBusCallFlags.NONE, 10000, None)

    # ------------------------------------------------------- watcher side
    def _on_method_call(self, connection, sender, path, interface, method, params, invocation):
        if method == "RegisterStatusNotifierItem":
            service = params.unpack()[0]
            with self._lock:
                self._events.append((time.monotonic(), "register-call", f"{sender} {service}"))
            # An item names either its object path (the bus name is the caller's)
            # or a bus name (the object is then at the protocol's default path).
            if service.startswith("/"):
                bus_name, item_path = sender, service
            else:
                bus_name, item_path = service, "/StatusNotifierItem"
            key = bus_name + item_path
            owner = self._owner_of(bus_name)
            if owner is None:
                invocation.return_dbus_error("org.freedesktop.DBus.Error.InvalidArgs", f"{bus_name} is not on the bus")
                return
            item = TrayItem(key, bus_name, item_path, self._pid_of(owner), time.monotonic())
            invocation.return_value(None)
            with self._lock:
                fresh = key not in self._items
                if fresh:
                    self._items[key] = item
                    self._history.append(item)
                    self._events.append((item.registered_at, "registered", key))
                self._lock.notify_all()
            if fresh:
                connection.emit_signal(None, WATCHER_PATH, WATCHER_NAME, "StatusNotifierItemRegistered",
                                       GLib.Variant("(s)", (key,)))
        elif method == "RegisterStatusNotifierHost":
            with self._lock:
                self._hosts.add(params.unpack()[0])
                self._lock.notify_all()
            invocation.return_value(None)
            connection.emit_signal(None, WATCHER_PATH, WATCHER_NAME, "StatusNotifierHostRegistered", None)
        else:
            invocation.return_dbus_error("org.freedesktop.DBus.Error.UnknownMethod", method)

    def _on_get_property(self, connection, sender, path, interface, name):
        with self._lock:
            if name == "RegisteredStatusNotifierItems":
                return GLib.Variant("as", list(self._items))
            if name == "IsStatusNotifierHostRegistered":
                return GLib.Variant("b", bool(self._hosts))
            if name == "ProtocolVersion":
                return GLib.Variant("i", 0)
        return None

    def _on_name_owner_changed(self, connection, sender, path, interface, signal, params):
        name, old_owner, new_owner = params.unpack()
        if new_owner:
            return
        gone = []
        with self._lock:
            for key, item in list(self._items.items()):
                if item.bus_name == name:
                    del self._items[key]
                    self._events.append((time.monotonic(), "unregistered", key))
                    gone.append(key)
            self._hosts.discard(name)
            self._lock.notify_all()
        for key in gone:
            connection.emit_signal(None, WATCHER_PATH, WATCHER_NAME, "StatusNotifierItemUnregistered",
                                   GLib.Variant("(s)", (key,)))

    def _owner_of(self, bus_name):
        if bus_name.startswith(":"):
            return bus_name
        try:
            return self._call_bus("GetNameOwner", GLib.Variant("(s)", (bus_name,))).unpack()[0]
        except GLib.Error:
            return None

    def _pid_of(self, unique_name):
        try:
            return self._call_bus("GetConnectionUnixProcessID", GLib.Variant("(s)", (unique_name,))).unpack()[0]
        except GLib.Error:
            return -1

    # ---------------------------------------------------------- host side
    def items(self):
        with self._lock:
            return list(self._items.values())

    def history(self):
        with self._lock:
            return list(self._history)

    def find_item(self, pid=None):
        """The registered item owned by process `pid` (any process if None), or None."""
        for item in self.items():
            if pid is None or item.owner_pid == pid:
                return item
        return None

    def wait_for_item(self, pid=None, timeout=15.0):
        """Wait until an item owned by process `pid` (any process if None) is registered."""
        return wait_until(lambda: self.find_item(pid), timeout=timeout,
                          message=f"a tray item of process {pid} to register")

    def events(self):
        """(monotonic time, kind, detail) of every register call, registration and unregistration."""
        with self._lock:
            return list(self._events)

    def is_registered(self, item):
        with self._lock:
            return item.service in self._items

    def wait_until_gone(self, item, timeout=15.0):
        wait_until(lambda: not self.is_registered(item), timeout=timeout,
                   message=f"tray item {item.service} to leave the bus")

    def names_of_process(self, pid):
        """Unique bus names whose connection belongs to process `pid`."""
        names = self._call_bus("ListNames", None).unpack()[0]
        return [name for name in names if name.startswith(":") and self._pid_of(name) == pid]

    def object_tree(self, bus_name, path="/"):
        """Object paths (with their interfaces) that `bus_name` exports at and below `path`,
        from Introspect: what a process put on the bus, for diagnosing a missing item."""
        found = []
        try:
            xml = self.connection.call_sync(bus_name, path, "org.freedesktop.DBus.Introspectable", "Introspect",
                                            None, None, Gio.DBusCallFlags.NONE, 5000, None).unpack()[0]
        except GLib.Error as error:
            return [(path, f"error: {error.message}")]
        node = Gio.DBusNodeInfo.new_for_xml(xml)
        interfaces = [i.name for i in node.interfaces if not i.name.startswith("org.freedesktop.DBus.")]
        if interfaces:
            found.append((path, interfaces))
        for child in node.nodes:
            found.extend(self.object_tree(bus_name, path.rstrip("/") + "/" + child.path))
        return found

    def registered_by_bus_query(self):
        """RegisteredStatusNotifierItems as another client on the bus reads it."""
        reply = self.connection.call_sync(WATCHER_NAME, WATCHER_PATH, "org.freedesktop.DBus.Properties", "Get",
                                          GLib.Variant("(ss)", (WATCHER_NAME, "RegisteredStatusNotifierItems")),
                                          None, Gio.DBusCallFlags.NONE, 10000, None)
        return reply.unpack()[0]

    def properties(self, item):
        """All org.kde.StatusNotifierItem properties of the item (Id, Title, Status, IconName, Menu, ToolTip, ...)."""
        reply = self.connection.call_sync(item.bus_name, item.path, "org.freedesktop.DBus.Properties", "GetAll",
                                          GLib.Variant("(s)", (ITEM_INTERFACE,)), None, Gio.DBusCallFlags.NONE,
                                          10000, None)
        return reply.unpack()[0]

    def icon_file(self, item):
        """The picture file the item shows: IconName is a path, or a name (with or
        without extension) inside IconThemePath. Fails when there is none."""
        properties = self.properties(item)
        name, theme_path = properties.get("IconName", ""), properties.get("IconThemePath", "")
        if os.path.isabs(name):
            candidates = [name]
        else:
            candidates = [os.path.join(theme_path, name + extension) for extension in (".png", ".svg", "")]
        for path in candidates:
            if name and os.path.isfile(path):
                return path
        raise AssertionError(f"the tray item names no picture file: IconName={name!r} IconThemePath={theme_path!r}")

    def menu(self, item):
        """The item's menu as a list of top-level MenuEntry, read with GetLayout(0, -1, [])."""
        menu_path = self.properties(item)["Menu"]
        reply = self.connection.call_sync(item.bus_name, menu_path, MENU_INTERFACE, "GetLayout",
                                          GLib.Variant("(iias)", (0, -1, [])), None, Gio.DBusCallFlags.NONE,
                                          10000, None)
        _revision, layout = reply.unpack()
        return MenuEntry.from_layout(layout).children

    def click(self, item, label):
        """Click the top-level menu entry with this label, as a tray host does.

        The call is sent without waiting for its reply: after "Quit" the program may
        be gone before it could answer, which is not a failure of the click.
        """
        menu_path = self.properties(item)["Menu"]
        entries = [entry for entry in self.menu(item) if entry.label == label]
        if len(entries) != 1:
            raise AssertionError(f"expected one menu entry labelled {label!r}, found {len(entries)}")
        # X server time is the monotonic clock in milliseconds, which is what a host would send.
        timestamp = int(time.monotonic() * 1000) & 0xFFFFFFFF
        message = Gio.DBusMessage.new_method_call(item.bus_name, menu_path, MENU_INTERFACE, "Event")
        message.set_body(GLib.Variant("(isvu)", (entries[0].id, "clicked", GLib.Variant("i", 0), timestamp)))
        message.set_flags(Gio.DBusMessageFlags.NO_REPLY_EXPECTED)
        self.connection.send_message(message, Gio.DBusSendMessageFlags.NONE)
        self.connection.flush_sync(None)
