"""The window icon at start-up follows the saved icon style: the terminal picture
for a saved "terminal", the 32 x 32 default icon for anything else. The tray keeps
the default icon in every case."""

import os
import unittest

from harness import DesktopCase, figure, wait_until
from harness.images import Picture, fingerprint_difference

# Saved file content (None: no file) and the style it must give.
STYLE_FILES = [
    ("terminal", b'{"icon":"terminal"}', "terminal"),
    ("terminal among other members, with blanks", b' \n{"theme":"x","icon":"terminal"}\n ', "terminal"),
    ("default", b'{"icon":"default"}', "default"),
    ("missing file", None, "default"),
    ("broken file", b'{"icon":"terminal"', "default"),
    ("trailing garbage", b'{"icon":"terminal"}x', "default"),
    ("other capitalisation", b'{"icon":"Terminal"}', "default"),
    ("not a string", b'{"icon":["terminal"]}', "default"),
    ("not UTF-8", b'{"icon":"terminal\xff"}', "default"),
]

# Largest block-fingerprint difference (0..255 per channel) between a window icon
# and the artwork scaled to the same size by another filter.
SAME_PICTURE = 12


def is_grey(image):
    """The default icon is a white drawing on black: every pixel is a grey."""
    return all(max(abs(((p >> 16) & 0xFF) - ((p >> 8) & 0xFF)), abs(((p >> 8) & 0xFF) - (p & 0xFF))) <= 12
               for p in image.pixels)


class WindowIconTest(DesktopCase):

    def test_saved_style_chooses_the_window_icon_at_start(self):
        terminal_path = self.source_path("icons", "style-terminal.png")
        self.assertTrue(os.path.isfile(terminal_path), f"no terminal artwork at {terminal_path}")
        terminal = Picture.load(terminal_path)

        for label, content, style in STYLE_FILES:
            with self.subTest(saved=label):
                profile = self.session.new_profile()
                if content is not None:
                    profile.write_icon_json(content)
                program, window, load, item = self.start_ready(profile)
                if style == "terminal":
                    self.check_terminal_icons(window, terminal, label)
                else:
                    icons = self.desktop.icons(window)
                    figure(f"_NET_WM_ICON sizes, saved {label}", [(i.width, i.height) for i in icons])
                    self.assertEqual([(i.width, i.height) for i in icons], [(32, 32)])
                    self.assertTrue(icons[0].opaque() and is_grey(icons[0]),
                                    "the 32 x 32 icon is not the white-on-black default icon")
                self.check_tray_keeps_default_icon(item)
                if content is not None:
                    with open(profile.icon_json, "rb") as saved:
                        self.assertEqual(saved.read(), content, "start-up changed the preference file")
                self.assertEqual(self.quit_via_tray(program, item), 0)

    def check_terminal_icons(self, window, terminal, label):
        # The icon is set during start-up; give the property a moment to reach the server.
        def replaced():
            icons = self.desktop.icons(window)
            return icons if [(i.width, i.height) for i in icons] not in ([], [(32, 32)]) else None
        icons = wait_until(replaced, timeout=10, message="the terminal icon list on the window")
        sizes = [(icon.width, icon.height) for icon in icons]
        figure(f"_NET_WM_ICON sizes, saved {label}", sizes)
        self.assertTrue(all(w == h for w, h in sizes), f"non-square icons: {sizes}")
        self.assertTrue(all(w <= 256 for w, _ in sizes), f"icons above 256 pixels are dropped by GTK: {sizes}")
        for icon in icons:
            reference = terminal.scaled_icon(icon.width)
            difference = fingerprint_difference(icon, reference)
            mean = icon.mean_rgb()
            figure(f"{icon.width}x{icon.height} mean RGB / difference from artwork",
                   f"({mean[0]:.0f}, {mean[1]:.0f}, {mean[2]:.0f}) / {difference:.1f}")
            self.assertTrue(icon.opaque(), f"{icon.width}x{icon.height} icon is not opaque")
            self.assertLess(difference, SAME_PICTURE,
                            f"{icon.width}x{icon.height} icon is not the terminal picture")

    def check_tray_keeps_default_icon(self, item):
        picture = Picture.load(self.tray.icon_file(item))
        self.assertEqual((picture.width, picture.height), (32, 32), "the tray picture changed size")
        self.assertTrue(is_grey(picture.scaled_icon(32)), "the tray picture is not the default icon")


if __name__ == "__main__":
    unittest.main(verbosity=2)
