"""The tray item as a tray host sees it: its menu, its picture, and "Quit"."""

import unittest

from harness import DesktopCase, figure
from harness.images import Picture, fingerprint_difference


class TrayTest(DesktopCase):

    def test_menu_is_exactly_open_norvek_then_quit(self):
        program, window, load, item = self.start_ready()
        menu = self.tray.menu(item)
        figure("tray menu", [entry.summary() for entry in menu])
        # label, type, enabled, visible, children-display, icon-name, icon data, toggle-type
        self.assertEqual([entry.summary() for entry in menu], [
            ("Open Norvek", "standard", True, True, "", "", False, ""),
            ("Quit", "standard", True, True, "", "", False, ""),
        ])
        for entry in menu:
            with self.subTest(entry=entry.label):
                self.assertEqual(entry.children, [], "a menu entry has a submenu")
                self.assertEqual(entry.shortcut, [], "a menu entry has a keyboard accelerator")

    def test_item_is_active_and_shows_the_32_pixel_default_icon(self):
        program, window, load, item = self.start_ready()
        properties = self.tray.properties(item)
        figure("tray item properties", {key: properties.get(key) for key in
                                         ("Id", "Title", "Status", "Category", "IconName", "IconThemePath",
                                          "Menu", "ToolTip")})
        self.assertEqual(properties["Status"], "Active")
        self.assertEqual(self.tray.registered_by_bus_query(), [item.service])
        path = self.tray.icon_file(item)
        figure("tray picture file", path)
        self.keep_file(path, "tray-icon.png")
        picture = Picture.load(path)
        self.assertEqual((picture.width, picture.height), (32, 32))
        # It is the same picture as the window's default icon.
        window_icons = self.desktop.icons(window)
        self.assertEqual([(icon.width, icon.height) for icon in window_icons], [(32, 32)])
        difference = fingerprint_difference(picture.scaled_icon(32), window_icons[0], blocks=16)
        figure("tray picture vs window icon, mean block difference (0..255)", f"{difference:.2f}")
        self.assertLess(difference, 4)

    def test_quit_ends_the_program_with_status_0_and_removes_the_item(self):
        # Whether the window is shown or was closed does not matter to "Quit".
        for window_state in ("shown", "closed"):
            with self.subTest(window=window_state):
                program, window, load, item = self.start_ready()
                if window_state == "closed":
                    self.desktop.close(window)
                    self.desktop.wait_map_state(window, "IsUnMapped")
                status = self.quit_via_tray(program, item)
                figure(f"exit status after Quit (window {window_state})", status)
                self.assertEqual(status, 0, program.stderr())
                self.tray.wait_until_gone(item)
                self.assertNotIn(item.service, self.tray.registered_by_bus_query())
                self.assertEqual(self.desktop.visible_windows("Norvek"), [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
