/*
 * Builds GTK menus whose item activations report the item's id to one callback. MenuItem::create
 * makes a labelled, optionally disabled item with a displayed accelerator. Menu::create rejects
 * duplicate ids, then wires each item's activate signal to the shared callback through a
 * heap-allocated id and callback pair. It appends the items and keeps them alive inside the Menu,
 * together with the menu's own reference.
 */
#include "shell/menu.hpp"

#include <set>

namespace norvek::shell {

namespace {

struct Activation {
    std::string id;
    MenuActivation on_activate;
};

void on_item_activate(GtkMenuItem*, gpointer data)
{
    auto* activation = static_cast<Activation*>(data);
    if (activation->on_activate)
        activation->on_activate(activation->id);
}

// GLib calls this when the signal handler is disconnected, including when the item is finalised,
// so each Activation lives exactly as long as its connection.
void free_activation(gpointer data, GClosure*)
{
    delete static_cast<Activation*>(data);
}

} // namespace

std::expected<MenuItem, std::string> MenuItem::create(std::string id, std::string label, bool enabled,
                                                      std::optional<std::string> accelerator)
{
    // An empty id is refused, since it is what activation handlers receive to tell items apart.
    if (id.empty())
        return std::unexpected("a menu item needs an id");
    // ref_sink turns the new widget's floating reference into one that the MenuItem owns, so
    // appending it to a menu later does not take it over.
    auto item = GObjectPtr<GtkMenuItem>::ref_sink(GTK_MENU_ITEM(gtk_menu_item_new_with_label(label.c_str())));
    if (!item)
        return std::unexpected("the menu item " + id + " could not be created");
    gtk_widget_set_sensitive(GTK_WIDGET(item.get()), enabled);
    if (accelerator) {
        guint key = 0;
        GdkModifierType modifiers{};
        gtk_accelerator_parse(accelerator->c_str(), &key, &modifiers);
        // gtk_accelerator_parse leaves the key at 0 when it cannot read the text, for example
        // "Ctrl+Q" instead of "<Control>q".
        if (key == 0)
            return std::unexpected("invalid accelerator " + *accelerator + " for the menu item " + id);
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(item.get()));
        // This only shows the accelerator text beside the label; no accel group or key binding is
        // installed here.
        if (GTK_IS_ACCEL_LABEL(child))
            gtk_accel_label_set_accel(GTK_ACCEL_LABEL(child), key, modifiers);
    }
    gtk_widget_show(GTK_WIDGET(item.get()));
    return MenuItem(std::move(id), std::move(item));
}

std::expected<Menu, std::string> Menu::create(std::vector<MenuItem> items, MenuActivation on_activate)
{
    // Ids are checked before any GTK work. For ids "open", "quit", "open", the third insert fails
    // and nothing is connected.
    std::set<std::string> ids;
    for (const auto& item : items) {
        if (!ids.insert(item.id()).second)
            return std::unexpected("the menu holds the item id " + item.id() + " twice");
    }
    auto menu = GObjectPtr<GtkMenu>::ref_sink(GTK_MENU(gtk_menu_new()));
    for (const auto& item : items) {
        // Each item gets its own copy of the callback together with its id, owned by the signal
        // connection.
        g_signal_connect_data(item.gtk_item(), "activate", G_CALLBACK(on_item_activate),
                              new Activation{item.id(), on_activate}, free_activation, GConnectFlags{});
        gtk_menu_shell_append(GTK_MENU_SHELL(menu.get()), GTK_WIDGET(item.gtk_item()));
    }
    gtk_widget_show(GTK_WIDGET(menu.get()));
    // The items are kept with the menu, so each item's own reference lasts as long as the Menu.
    return Menu(std::move(menu), std::move(items));
}

} // namespace norvek::shell
