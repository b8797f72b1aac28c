"""The main window as a user meets it: it opens on the dashboard, closing it only
hides it, and the tray's "Open Norvek" brings it back, restored and focused, with
the page as it was left."""

import os
import time
import unittest

from harness import DesktopCase, figure, wait_until
from harness.images import Picture, share_of_colour

# The flat colours of pages/index.html.
PAGE_BACKGROUND = (0xE8, 0x70, 0x2A)
PAGE_HEADING = (0x1F, 0x3B, 0x73)
# Where pages/index.html puts its controls, in page (= client area) coordinates.
COUNTER_BUTTON = (200, 200)
NOTE_INPUT = (340, 330)


class MainWindowTest(DesktopCase):

    def test_opens_on_the_dashboard_at_1200_by_800(self):
        since = self.pages.mark()
        started = time.monotonic()
        program = self.start_norvek()
        load = self.wait_loaded(program, since=since)
        loaded = time.monotonic()
        window = self.desktop.find_window("Norvek", pid=program.pid)
        figure("start to dashboard load report (s)", f"{loaded - started:.2f}")

        self.assertEqual(self.desktop.title(window), "Norvek")
        geometry = self.desktop.geometry(window)
        figure("main window inner size", f"{geometry.width}x{geometry.height}")
        self.assertEqual((geometry.width, geometry.height), (1200, 800))
        self.assertEqual(load["href"], self.dashboard_url)
        self.assertEqual(load["inner"], [1200, 800], "the page's viewport fills the window")
        self.assertEqual([r.path for r in self.pages.requests("/")][:1], ["/"])
        self.assertEqual(self.desktop.window_pid(window), program.pid)

        # The first paint may come a moment after the load: poll the screen for the page's colours.
        shot = os.path.join(self.case_dir, "dashboard.png")

        def painted():
            self.desktop.screenshot(shot)
            samples = Picture.load(shot).sample(geometry.x, geometry.y, geometry.width, geometry.height)
            shares = (share_of_colour(samples, PAGE_BACKGROUND), share_of_colour(samples, PAGE_HEADING))
            # Most of the window is page background, and the heading band is there too.
            return shares if shares[0] > 0.5 and shares[1] > 0.05 else None
        background, heading = wait_until(painted, timeout=15, message="the dashboard's colours on the screen")
        figure("window area in page background / heading colour", f"{background:.0%} / {heading:.0%}")

    def test_close_hides_the_window_and_keeps_the_page(self):
        program, window, load, item = self.start_ready()
        instance = load["instance"]

        # What a user does on the dashboard before closing: two clicks and some typing.
        for expected in (1, 2):
            since = self.pages.mark()
            self.desktop.click(window, *COUNTER_BUTTON)
            self.pages.wait_report({"kind": "counter", "value": expected}, since=since)
        self.desktop.click(window, *NOTE_INPUT)
        self.desktop.type_text("kept across close")
        wait_until(lambda: self.pages.eval_in_page("dashboard.state().note") == "kept across close",
                   timeout=10, message="the typed note in the page")
        loads_before = len(self.pages.requests("/"))

        self.desktop.close(window)
        self.desktop.wait_map_state(window, "IsUnMapped")
        self.assertNotIn(window, self.desktop.managed_window_ids(), "wmctrl -l still lists the closed window")
        self.assertEqual(self.desktop.visible_windows("Norvek"), [])
        self.assertTrue(program.running(), "closing the window ended the program")
        self.assertTrue(self.tray.is_registered(item), "closing the window removed the tray item")
        # The page keeps running while hidden.
        hidden_state = self.pages.eval_in_page("dashboard.state()")
        self.assertEqual((hidden_state["instance"], hidden_state["counter"]), (instance, 2))

        self.tray.click(item, "Open Norvek")
        self.desktop.wait_map_state(window, "IsViewable")
        self.desktop.wait_active(window)
        self.assertEqual(self.desktop.find_window("Norvek", pid=program.pid), window, "the same window came back")
        state = self.pages.eval_in_page("dashboard.state()")
        figure("page state after close and Open Norvek", state)
        self.assertEqual(state["instance"], instance, "the page was reloaded")
        self.assertEqual(state["counter"], 2)
        self.assertEqual(state["note"], "kept across close")
        self.assertEqual(len(self.pages.requests("/")), loads_before, "the dashboard was requested again")
        geometry = self.desktop.geometry(window)
        self.assertEqual((geometry.width, geometry.height), (1200, 800))

        # And it still takes input where the user left off.
        since = self.pages.mark()
        self.desktop.click(window, *COUNTER_BUTTON)
        self.assertEqual(self.pages.wait_report({"kind": "counter"}, since=since)["value"], 3)

    def test_open_norvek_restores_and_focuses_a_minimised_window(self):
        program, window, _, item = self.start_ready()
        self.desktop.minimise(window)
        wait_until(lambda: self.desktop.is_minimised(window), timeout=10, message="_NET_WM_STATE_HIDDEN")
        self.assertNotEqual(self.desktop.active_window(), window)

        self.tray.click(item, "Open Norvek")
        wait_until(lambda: not self.desktop.is_minimised(window), timeout=10,
                   message="the window to lose _NET_WM_STATE_HIDDEN")
        self.desktop.wait_map_state(window, "IsViewable")
        self.desktop.wait_active(window)
        figure("state after minimise and Open Norvek", sorted(self.desktop.net_wm_state(window)) or "normal")

    def test_open_norvek_raises_and_focuses_a_window_behind_another(self):
        program, window, load, item = self.start_ready()
        other = self.desktop.open_other_window("Another application")
        self.addCleanup(other.kill)
        other_window = self.desktop.find_window("Another application", pid=other.pid)
        self.desktop.wait_active(other_window)
        self.assertEqual(self.desktop.stacking()[-1], other_window)

        self.tray.click(item, "Open Norvek")
        self.desktop.wait_active(window)
        wait_until(lambda: self.desktop.stacking()[-1] == window, timeout=10,
                   message="the main window on top of the stack")
        self.assertEqual(self.desktop.map_state(window), "IsViewable")
        self.assertEqual(self.pages.eval_in_page("dashboard.state().instance"), load["instance"])


if __name__ == "__main__":
    unittest.main(verbosity=2)
