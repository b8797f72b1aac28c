"""Polling instead of sleeping: every wait in the cases goes through here."""

import time


class WaitTimeout(AssertionError):
    """Raised when a condition does not come true in time. An AssertionError, so
    unittest reports it as a failure of the case rather than an error of the harness."""


class WaitAborted(AssertionError):
    """Raised by a condition to end the wait at once: what it waits for can no longer
    happen (the program has ended, say)."""


def wait_until(condition, timeout=10.0, interval=0.05, message=None):
    """Call `condition` until it returns something truthy and return that value.

    Exceptions raised by `condition` count as "not yet"; the last one is named in
    the failure so that a wait that never came true says why.
    """
    deadline = time.monotonic() + timeout
    last_error = None
    while True:
        try:
            value = condition()
            if value:
                return value
            last_error = None
        except WaitAborted:
            raise
        except Exception as error:  # noqa: BLE001 - the probe may fail until the thing exists
            last_error = error
        if time.monotonic() >= deadline:
            what = message or getattr(condition, "__name__", "condition")
            detail = f" (last error: {last_error!r})" if last_error else ""
            raise WaitTimeout(f"timed out after {timeout:.1f} s waiting for {what}{detail}")
        time.sleep(interval)
