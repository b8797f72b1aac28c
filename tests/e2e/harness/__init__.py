"""Desktop-session harness for the end-to-end cases.

- session: DesktopSession (Xvfb, private bus, openbox, optional dunst), Profile (user dirs)
- tray: TrayHost (StatusNotifierWatcher and host), TrayItem, MenuEntry
- windows: Desktop (xdotool/wmctrl/xprop/xwininfo), IconImage, parse_net_wm_icon
- pages: PageServer (loopback dashboard, reports, eval_in_page, load_bridge_helpers), Response, Request,
  BLOCK_IPC_SCHEME
- program: Program (the binary in its own process group), hide_files_prefix
- images: screenshots and reference pictures
- case: DesktopCase, the unittest base class; figure() for measured values
- waiting: wait_until
"""

from .case import DesktopCase, figure
from .pages import BLOCK_IPC_SCHEME, PageError, PageServer, Request, Response
from .program import INDICATOR_LIBRARIES, Program, existing_indicator_files, hide_files_prefix
from .session import DesktopSession, Profile
from .tray import MenuEntry, TrayHost, TrayItem
from .waiting import WaitAborted, WaitTimeout, wait_until
from .windows import Desktop, IconImage, parse_net_wm_icon

__all__ = [
    "DesktopCase", "figure", "BLOCK_IPC_SCHEME", "PageError", "PageServer", "Request", "Response",
    "INDICATOR_LIBRARIES", "Program", "existing_indicator_files", "hide_files_prefix", "DesktopSession", "Profile",
    "MenuEntry", "TrayHost", "TrayItem", "WaitAborted", "WaitTimeout", "wait_until", "Desktop", "IconImage",
    "parse_net_wm_icon",
]
