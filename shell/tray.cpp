/*
 * Puts a tray indicator on the desktop through the run-time indicator library. TrayBuilder gathers
 * a TraySpec; build loads the library (fatal if absent), creates the Tray, and hands the menu
 * handler and the tray to the application. Tray::create connects to the session bus, writes the
 * optional icon as a PNG in a private directory, creates the indicator and watches for the
 * StatusNotifierWatcher. While a watcher exists, a timer asks it every 250 ms whether this
 * connection has registered an item. After eight misses the indicator is recreated under a new id,
 * at most five times. The destructor stops the polling, hides the indicator and removes the icon
 * directory.
 */
#include "shell/tray.hpp"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <system_error>

#include "shell/application.hpp"
#include "shell/fatal.hpp"
#include "shell/pixbuf.hpp"

namespace norvek::shell {

namespace {

constexpr const char* watcher_name = "org.kde.StatusNotifierWatcher";
// With 8 checks, this interval gives the 2 seconds described below.
constexpr guint check_interval_ms = 250;
// The indicator library registers within a few milliseconds when it works;
// two seconds without registration while a watcher is on the bus means it hit
// its start-up race and will never register by itself.
constexpr int checks_before_recreation = 8;
// After five recreations, polling stops even if the item never registered.
constexpr int max_recreations = 5;

std::filesystem::path runtime_base()
{
    // A relative XDG_RUNTIME_DIR is ignored, as with the other XDG variables; GLib's temporary
    // directory is used instead.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/')
        return runtime;
    return g_get_tmp_dir();
}

} // namespace

TrayBuilder::TrayBuilder()
{
    // The atomic counter keeps ids distinct between trays in this process, and the pid keeps them
    // distinct between processes. Process 4321's second tray gets "4321-2".
    static std::atomic<unsigned> sequence{0};
    m_spec.id = std::to_string(getpid()) + "-" + std::to_string(++sequence);
}

TrayBuilder& TrayBuilder::menu(Menu menu)
{
    m_spec.menu = std::move(menu);
    return *this;
}

TrayBuilder& TrayBuilder::show_menu_on_left_click(bool enabled)
{
    m_spec.menu_on_left_click = enabled;
    return *this;
}

TrayBuilder& TrayBuilder::tooltip(std::string text)
{
    m_spec.tooltip = std::move(text);
    return *this;
}

TrayBuilder& TrayBuilder::title(std::string text)
{
    m_spec.title = std::move(text);
    return *this;
}

TrayBuilder& TrayBuilder::image(config::DecodedImage image)
{
    m_spec.image = std::move(image);
    return *this;
}

TrayBuilder& TrayBuilder::on_menu_event(MenuEventHandler handler)
{
    m_spec.on_menu_event = std::move(handler);
    return *this;
}

TrayBuilder& TrayBuilder::on_tray_event(TrayEventHandler handler)
{
    m_spec.on_tray_event = std::move(handler);
    return *this;
}

std::expected<void, std::string> TrayBuilder::build(AppHandle& app)
{
    auto library = load_indicator_library();
    if (!library)
        fatal(library.error());
    // This is copied before the spec is moved into the tray, which leaves m_spec's handler
    // unusable.
    MenuEventHandler menu_handler = m_spec.on_menu_event;
    // The library pointer from a successful load is never null.
    auto tray = Tray::create(std::move(m_spec), **library);
    if (!tray)
        return std::unexpected(tray.error());
    // The handler is registered only once the tray exists, so a failed tray adds no handler.
    if (menu_handler)
        app.add_menu_event_handler(std::move(menu_handler));
    (*tray)->attach(std::make_shared<AppHandle>(app));
    app.add_tray(std::move(*tray));
    return {};
}

std::expected<std::unique_ptr<Tray>, std::string> Tray::create(TraySpec spec, const IndicatorLibrary& library)
{
    std::unique_ptr<Tray> tray(new Tray(std::move(spec), library));
    // Holding the session-bus connection before the indicator exists narrows
    // the library's start-up race; the registration watch below closes it.
    g_autoptr(GError) error = nullptr;
    // If the bus cannot be reached, m_bus stays empty and the error is dropped. The tray still
    // works, but watch_registration then does nothing.
    tray->m_bus = GObjectPtr<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
    // Without an image, m_icon_name stays empty and no theme path is set.
    if (tray->m_spec.image) {
        if (auto written = tray->write_image(); !written)
            return std::unexpected(written.error());
    }
    tray->create_indicator();
    if (!tray->m_indicator)
        return std::unexpected("the tray indicator could not be created");
    tray->watch_registration();
    return tray;
}

std::expected<void, std::string> Tray::write_image()
{
    // A private directory (mode 0700) with a random name: the icon file never
    // sits under a predictable name in a shared directory.
    std::string pattern = (runtime_base() / "norvek-tray-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place and creates the directory with mode 0700.
    if (!mkdtemp(pattern.data()))
        return std::unexpected("the tray image directory could not be created: " +
                               std::error_code(errno, std::system_category()).message());
    // This is recorded before the later steps, so the destructor still removes the directory when
    // the image turns out invalid or cannot be saved.
    m_image_dir = pattern;
    // For the spec id "4321-2", the icon is norvek-tray-4321-2.png, which the indicator finds by
    // name through the theme path.
    m_icon_name = "norvek-tray-" + m_spec.id;

    auto pixbuf = pixbuf_from_image(*m_spec.image);
    if (!pixbuf)
        return std::unexpected("the tray image is not a valid RGBA image");
    const std::string file = (m_image_dir / (m_icon_name + ".png")).string();
    g_autoptr(GError) error = nullptr;
    if (!gdk_pixbuf_save(pixbuf.get(), file.c_str(), "png", &error, nullptr))
        return std::unexpected(std::string("the tray image could not be written: ") + error->message);
    return {};
}

void Tray::create_indicator()
{
    // The old indicator is set passive before it is released, so it leaves the tray instead of
    // lingering.
    if (m_indicator) {
        m_library.set_status(m_indicator.get(), IndicatorLibrary::status_passive);
        m_indicator.reset();
    }
    std::string indicator_id = "norvek-" + m_spec.id;
    // The first indicator is "norvek-4321-2"; the second recreation of the same tray is
    // "norvek-4321-2-r2".
    if (m_recreations > 0)
        indicator_id += "-r" + std::to_string(m_recreations);
    m_indicator = GObjectPtr<GObject>::adopt(
        m_library.create(indicator_id.c_str(), m_icon_name.c_str(), IndicatorLibrary::category_application_status));
    if (!m_indicator)
        return;
    if (!m_image_dir.empty()) {
        m_library.set_icon_theme_path(m_indicator.get(), m_image_dir.c_str());
        m_library.set_icon_full(m_indicator.get(), m_icon_name.c_str(), "");
    }
    if (m_spec.title)
        m_library.set_title(m_indicator.get(), m_spec.title->c_str());
    if (m_spec.menu)
        m_library.set_menu(m_indicator.get(), m_spec.menu->gtk_menu());
    m_library.set_status(m_indicator.get(), IndicatorLibrary::status_active);
}

void Tray::watch_registration()
{
    if (!m_bus)
        return;
    // With no vanished callback, polling keeps running if the watcher leaves the bus. Each fresh
    // appearance restarts it.
    m_watch = g_bus_watch_name_on_connection(m_bus.get(), watcher_name, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                             on_watcher_appeared, nullptr, this, nullptr);
}

void Tray::on_watcher_appeared(GDBusConnection*, const char*, const char*, gpointer self)
{
    auto* tray = static_cast<Tray*>(self);
    tray->m_checks = 0;
    // One cancellable serves every query; the destructor cancels it.
    if (!tray->m_cancel_query)
        tray->m_cancel_query = GObjectPtr<GCancellable>::adopt(g_cancellable_new());
    // The move assignment removes any previous timer, so only one check timer runs at a time.
    tray->m_check = SourceId(g_timeout_add(check_interval_ms, check_registration, tray));
}

gboolean Tray::check_registration(gpointer self)
{
    auto* tray = static_cast<Tray*>(self);
    // Only one query is in flight at a time. A tick that lands while a reply is pending neither
    // queries nor counts.
    if (tray->m_query_pending)
        return G_SOURCE_CONTINUE;
    // The indicator's own "connected" flag is not proof: after the race it
    // reads true while nothing was ever registered. The watcher's list is.
    tray->m_query_pending = true;
    // The Get call does not auto-start a watcher and gives up after 1000 ms. The cancellable lets
    // the destructor abort it before the Tray is freed.
    g_dbus_connection_call(tray->m_bus.get(), watcher_name, "/StatusNotifierWatcher", "org.freedesktop.DBus.Properties",
                           "Get", g_variant_new("(ss)", watcher_name, "RegisteredStatusNotifierItems"),
                           G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, 1000, tray->m_cancel_query.get(),
                           on_registered_items, tray);
    return G_SOURCE_CONTINUE;
}

void Tray::on_registered_items(GObject* source, GAsyncResult* result, gpointer self)
{
    g_autoptr(GError) error = nullptr;
    g_autoptr(GVariant) reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    // Cancellation comes only from the destructor, so the Tray pointer must not be used here.
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED))
        return; // the tray is gone
    auto* tray = static_cast<Tray*>(self);
    // A timeout or any other error leaves registered false, so it counts as a miss.
    tray->m_query_pending = false;
    bool registered = false;
    if (reply) {
        // Watchers list an item registered by object path as the caller's
        // unique bus name followed by that path.
        const char* own_name = g_dbus_connection_get_unique_name(tray->m_bus.get());
        g_autoptr(GVariant) boxed = nullptr;
        g_variant_get(reply, "(v)", &boxed);
        if (own_name && g_variant_is_of_type(boxed, G_VARIANT_TYPE_STRING_ARRAY)) {
            g_autofree const char** items = g_variant_get_strv(boxed, nullptr);
            // An item counts as this tray's when its string starts with this connection's unique
            // bus name.
            for (const char** item = items; *item && !registered; ++item)
                registered = g_str_has_prefix(*item, own_name);
        }
    }
    tray->registration_checked(registered);
}

void Tray::registration_checked(bool registered)
{
    // Removing the timer by id ends polling even though check_registration returns
    // G_SOURCE_CONTINUE.
    if (registered || m_recreations >= max_recreations) {
        m_check.remove();
        return;
    }
    // m_checks counts consecutive misses; on the 8th miss the indicator is rebuilt and counting
    // restarts.
    if (++m_checks < checks_before_recreation)
        return;
    // A fresh indicator id: the library does not register again under the id
    // of an indicator that lost the race.
    ++m_recreations;
    m_checks = 0;
    create_indicator();
}

Tray::~Tray()
{
    // Polling stops and any query is cancelled first, so no callback reaches this object while it
    // is being destroyed.
    m_check.remove();
    if (m_cancel_query)
        g_cancellable_cancel(m_cancel_query.get());
    if (m_watch)
        g_bus_unwatch_name(m_watch);
    if (m_indicator)
        m_library.set_status(m_indicator.get(), IndicatorLibrary::status_passive);
    m_indicator.reset();
    // The flush sends queued bus messages, including the passive status, because the process later
    // ends with _exit without further loop iterations.
    if (m_bus)
        g_dbus_connection_flush_sync(m_bus.get(), nullptr, nullptr);
    if (!m_image_dir.empty()) {
        // A failure to remove the directory is ignored.
        std::error_code ignored;
        std::filesystem::remove_all(m_image_dir, ignored);
    }
}

} // namespace norvek::shell
