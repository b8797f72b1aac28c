// The delivery half of notification_delivery.hpp: one session-bus connection
// for the life of the process, used asynchronously from the user-interface
// thread, so a slow or missing notification server never holds up a page.

#include <gio/gio.h>
#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

#include "bridge/notification_delivery.hpp"
#include "shell/gobject_ptr.hpp"

namespace norvek::bridge {

namespace {

struct SessionBus {
    shell::GObjectPtr<GDBusConnection> connection;
    bool connecting = false;
    // Parameters of the calls made while the connection was being set up.
    std::vector<GVariant*> waiting;
};

// Touched only on the user-interface thread, where both the calls and GLib's
// completion callbacks run. Never destroyed: it lives as long as the process,
// and tearing down a bus connection during exit gains nothing.
SessionBus& session_bus()
{
    static SessionBus* bus = new SessionBus;
    return *bus;
}

// GLib would start a bus of its own (dbus-launch, synchronously) when it finds
// no address; a desktop without a session bus simply gets no notifications.
bool session_bus_address_known()
{
    const char* address = g_getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address)
        return true;
    const char* runtime_dir = g_getenv("XDG_RUNTIME_DIR");
    if (!runtime_dir || !*runtime_dir)
        return false;
    const std::string socket = std::string(runtime_dir) + "/bus";
    struct stat info {};
    return stat(socket.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

void on_notify_answered(GObject* source, GAsyncResult* result, gpointer)
{
    // The server's id and any error (no server, refused call) are dropped: the
    // page has had its reply already.
    g_autoptr(GError) error = nullptr;
    g_autoptr(GVariant) reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
}

// Takes over the reference to `parameters`.
void call_notify(GDBusConnection* connection, GVariant* parameters)
{
    // No NO_AUTO_START flag: a desktop whose notification server is started
    // on demand gets it started by the bus, without this program waiting.
    g_dbus_connection_call(connection, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                           "org.freedesktop.Notifications", "Notify", parameters, G_VARIANT_TYPE("(u)"),
                           G_DBUS_CALL_FLAGS_NONE, -1, nullptr, on_notify_answered, nullptr);
    g_variant_unref(parameters);
}

void on_bus_ready(GObject*, GAsyncResult* result, gpointer)
{
    SessionBus& bus = session_bus();
    bus.connecting = false;
    std::vector<GVariant*> waiting = std::exchange(bus.waiting, {});
    g_autoptr(GError) error = nullptr;
    GDBusConnection* connection = g_bus_get_finish(result, &error);
    if (!connection) {
        // Dropped like any other failed delivery; the next notification tries again.
        for (GVariant* parameters : waiting)
            g_variant_unref(parameters);
        return;
    }
    bus.connection = shell::GObjectPtr<GDBusConnection>::adopt(connection);
    for (GVariant* parameters : waiting)
        call_notify(connection, parameters);
}

} // namespace

void deliver_notification(const NotifyArguments& arguments)
{
    SessionBus& bus = session_bus();
    GVariant* parameters = g_variant_ref_sink(notify_parameters(arguments));
    if (bus.connection) {
        call_notify(bus.connection.get(), parameters);
        return;
    }
    if (!session_bus_address_known()) {
        g_variant_unref(parameters);
        return;
    }
    bus.waiting.push_back(parameters);
    if (!bus.connecting) {
        bus.connecting = true;
        // The process's shared session connection; its set-up runs off this thread.
        g_bus_get(G_BUS_TYPE_SESSION, nullptr, on_bus_ready, nullptr);
    }
}

} // namespace norvek::bridge
