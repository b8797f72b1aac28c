#pragma once

#include <gtk/gtk.h>

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shell/gobject_ptr.hpp"

namespace norvek::shell {

// Called with the id of an activated item, on the user-interface thread.
using MenuActivation = std::function<void(const std::string& id)>;

class MenuItem {
public:
    // An accelerator, when given, must be a GTK accelerator text ("<Control>q").
    static std::expected<MenuItem, std::string> create(std::string id, std::string label, bool enabled,
                                                       std::optional<std::string> accelerator);

    const std::string& id() const { return m_id; }
    GtkMenuItem* gtk_item() const { return m_item.get(); }

private:
    MenuItem(std::string id, GObjectPtr<GtkMenuItem> item) : m_id(std::move(id)), m_item(std::move(item)) {}
    std::string m_id;
    GObjectPtr<GtkMenuItem> m_item;
};

class Menu {
public:
    static std::expected<Menu, std::string> create(std::vector<MenuItem> items, MenuActivation on_activate);

    GtkMenu* gtk_menu() const { return m_menu.get(); }

private:
    explicit Menu(GObjectPtr<GtkMenu> menu, std::vector<MenuItem> items)
        : m_menu(std::move(menu)), m_items(std::move(items))
    {
    }
    GObjectPtr<GtkMenu> m_menu;
    std::vector<MenuItem> m_items;
};

} // namespace norvek::shell
