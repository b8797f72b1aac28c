"""The tray item registers on every start, not only on most: the indicator library
has a start-up race that leaves about one start in ten without a tray item, and
then the user has no way to quit. Many starts in a row, each ended with "Quit"."""

import os
import statistics
import unittest

from harness import DesktopCase, WaitAborted, WaitTimeout, figure

STARTS = int(os.environ.get("NORVEK_E2E_STARTS", "30"))


class TrayRegistrationTest(DesktopCase):

    def test_item_registers_on_every_start(self):
        registration_times = []
        failures = []
        races_survived = 0
        for start in range(1, STARTS + 1):
            program = self.start_norvek(name=f"start-{start:02d}")
            try:
                item = self.wait_for(program, lambda: self.tray.find_item(program.pid), timeout=15,
                                     message="the tray item to register")
            except (WaitTimeout, WaitAborted) as error:
                failures.append((start, str(error).splitlines()[0], program.stderr()[-2000:]
                                 + f"\nbus objects of the process: {self.bus_objects(program)}"))
                program.kill()
                continue
            registration_times.append(item.registered_at - program.started_at)
            status = self.quit_via_tray(program, item)
            if status != 0:
                failures.append((start, f"exit status {status} after Quit", program.stderr()[-2000:]))
            self.tray.wait_until_gone(item)
            # The library's race shows as this assertion on standard error; a start that
            # shows it and still registered is one the program recovered from.
            if "G_IS_DBUS_CONNECTION" in program.stderr():
                races_survived += 1

        figure("starts", STARTS)
        figure("tray item registered", f"{len(registration_times)} of {STARTS}")
        figure("starts that met the indicator library's race and still registered", races_survived)
        if registration_times:
            figure("start to registration (s), min / median / max",
                   f"{min(registration_times):.2f} / {statistics.median(registration_times):.2f} / "
                   f"{max(registration_times):.2f}")
        for start, what, stderr in failures:
            print(f"start {start}: {what}; stderr:\n{stderr}", flush=True)
        self.assertEqual([failure[:2] for failure in failures], [], f"{len(failures)} of {STARTS} starts failed")

    def bus_objects(self, program):
        """What the program exported on the bus, for the log of a start without a tray item."""
        if not program.running():
            return "(process ended)"
        names = self.tray.names_of_process(program.pid)
        calls = [detail for _, kind, detail in self.tray.events()
                 if kind == "register-call" and detail.split()[0] in names]
        return {"objects": {name: self.tray.object_tree(name) for name in names}, "register calls": calls}


if __name__ == "__main__":
    unittest.main(verbosity=2)
