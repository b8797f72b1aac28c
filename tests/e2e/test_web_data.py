"""What the dashboard stores in the browser (cookies, local storage) is still there
when the user starts the program again."""

import os
import unittest
import uuid

from harness import DesktopCase, figure


def listing(root):
    """Relative paths of the files under `root`, for the test log."""
    found = []
    for directory, _, files in os.walk(root):
        found.extend(os.path.relpath(os.path.join(directory, name), root) for name in files)
    return sorted(found)


class WebDataTest(DesktopCase):

    def test_cookies_and_local_storage_survive_a_restart(self):
        script_token = uuid.uuid4().hex
        server_token = uuid.uuid4().hex
        # A cookie the server sets with the page, as a login would.
        self.pages.set_headers("/", {"Set-Cookie": f"norvek_server={server_token}; Max-Age=31536000; Path=/"})

        program, window, load, item = self.start_ready()
        self.assertNotIn("norvek_e2e", load["cookie"], "a fresh profile already has the page's cookie")
        self.assertEqual(load["localStorage"], {}, "a fresh profile already has local storage")
        stored = self.pages.eval_in_page(f"dashboard.remember({script_token!r})")
        figure("first run stored", stored)
        self.assertIn(f"norvek_server={server_token}", stored["cookie"])
        self.assertIn(f"norvek_e2e={script_token}", stored["cookie"])
        self.assertEqual(self.quit_via_tray(program, item), 0)
        self.tray.wait_until_gone(item)

        self.pages.clear_routes()
        since = len(self.pages.requests("/"))
        program, window, load, item = self.start_ready()
        figure("second run saw", {"cookie": load["cookie"], "localStorage": load["localStorage"]})
        self.assertIn(f"norvek_e2e={script_token}", load["cookie"])
        self.assertIn(f"norvek_server={server_token}", load["cookie"])
        self.assertEqual(load["localStorage"].get("norvek_e2e"), script_token)
        request = self.pages.requests("/")[since]
        self.assertIn(f"norvek_server={server_token}", request.header("Cookie", ""),
                      "the dashboard request of the second run carries no cookie")
        self.assertEqual(self.quit_via_tray(program, item), 0)

        data_dir = os.path.join(self.profile.data_home, "com.norvek.app")
        figure(f"files under {data_dir}", listing(data_dir))
        for root in (self.profile.data_home, self.profile.cache_home, self.profile.home):
            figure(f"entries of {root}", sorted(os.listdir(root)))
        self.assertTrue(listing(data_dir), f"no web data under {data_dir}")


if __name__ == "__main__":
    unittest.main(verbosity=2)
