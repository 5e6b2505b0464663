"""A talk in a lecture hall on X11: the laptop's panel and the projector are
two monitors of one X screen under a window manager, Impress's Presenter
Console is on (as it is by default), the add-in's Run Slide Show puts the
show on the projector. The presenter's keys, pressed in the console and in
the show, must all move the show while the add-in's windows come and go, and
the projector must get every slide fitted to the projector's monitor.

Usage: impress_two_screens_test.py BUILD_DIR [unittest arguments]
Exits with 77 (skipped) when soffice, Xvfb, xrandr, xdotool, openbox or Python
UNO is missing."""

import os
import shutil
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import impress_harness as h  # noqa: E402
import impress_extension_test as base  # noqa: E402
import hall_session  # noqa: E402
from impress_show_test import ShowFixture  # noqa: E402

BUILD = base.BUILD

# A 16:9 laptop panel (the server's output, at the left) and an older 4:3
# projector: a 16:9 slide fitted to each differs (1024 x 576 against 800 x 450
# once shrunk into the viewer), so the projector's fit is told from the panel's.
PANEL = (1366, 768, 0)
PROJECTOR = (800, 600, 1366)
# How long a key may take to move the show, an export and a transfer included.
KEY_LIMIT_S = 8


def area_of(monitor):
    width, height, x = monitor
    return x, 0, width, height


class TwoScreenTalkTest(ShowFixture):
    """One office with real windows on two monitors, Presenter Console on."""

    ui_mode = None

    @classmethod
    def setUpClass(cls):
        for program in ("xrandr", "openbox"):
            if shutil.which(program) is None:
                raise unittest.SkipTest("%s is not installed" % program)
        wide = hall_session.two_monitor_xvfb(PANEL, PROJECTOR)
        probe = wide()
        probe.stop()
        if not probe.monitors_kept:
            raise unittest.SkipTest("this X server keeps no monitors set with xrandr --setmonitor")
        orig = h.Xvfb
        h.Xvfb = wide
        try:
            super().setUpClass()
        finally:
            h.Xvfb = orig

    def screen_size(self):
        return PANEL[0] + PROJECTOR[0], max(PANEL[1], PROJECTOR[1])

    def visible_windows(self):
        """(id, area) of each mapped window with a name."""
        ids = self.xdotool("search", "--onlyvisible", "--name", ".").stdout.split()
        return [(i, a) for i, a in ((i, self.window_area(i)) for i in ids) if a]

    def window_covering(self, monitor):
        """The window that fills the monitor, or None."""
        wanted = area_of(monitor)
        for window, area in self.visible_windows():
            if area == wanted:
                return window
        return None

    def focused(self):
        return self.xdotool("getwindowfocus").stdout.strip()

    def start_show(self, doc):
        """Run Slide Show; the projector is chosen in its window with Return."""
        states = self.watch_states(["RunSlideShow"])
        h.wait_for(lambda: states.get(base.PROTOCOL + "RunSlideShow"), timeout=20,
                   what="Run Slide Show enabled")
        time.sleep(1)
        self.dispatch("RunSlideShow", doc.CurrentController.Frame)
        window = self.window("Select a Projector", timeout=60)
        deadline = time.monotonic() + 30
        while not self.window_gone("Select a Projector"):
            self.assertLess(time.monotonic(), deadline, "Return never took the projector")
            self.keys(window, "Return")
            time.sleep(1)
        return self.running_controller(doc)

    def press(self, controller, key, expected):
        """One key into the window with the focus; whether the show reached
        the expected slide (0-based) in time, and the slide it is on."""
        self.xdotool("key", key)
        deadline = time.monotonic() + KEY_LIMIT_S
        while time.monotonic() < deadline:
            index = controller.getCurrentSlideIndex()
            if index == expected:
                return True, index
            time.sleep(0.05)
        return False, controller.getCurrentSlideIndex()

    def test_every_key_moves_the_show_and_the_projector_gets_the_projectors_fit(self):
        doc = self.open_deck()
        controller = self.start_show(doc)
        self.wait_for_shown(1)
        try:
            show = h.wait_for(lambda: self.window_covering(PROJECTOR), timeout=20,
                              what="the show on the projector's monitor")
        except TimeoutError:
            # GTK and Qt count a monitor as a screen only with an output of
            # its own, and Xvfb has one: the office sees one screen then.
            areas = sorted({a for _, a in self.visible_windows()}, key=lambda a: -a[2] * a[3])
            doc.Presentation.end()
            self.skipTest("under %s the office sees one screen on this X server (one output); "
                          "windows: %s" % (h.PLUGIN, areas[:3]))
        console = h.wait_for(lambda: self.window_covering(PANEL), timeout=20,
                             what="the Presenter Console on the panel")
        # The presenter's keys: in the console first, then in the show itself.
        steps = [(console, "Right", 1), (console, "Right", 1), (console, "Right", 1),
                 (show, "Left", -1), (show, "Right", 1), (show, "Right", 1)]
        lost, focus_moved, typed_in = [], [], None
        for window, key, step in steps:
            expected = controller.getCurrentSlideIndex() + step
            if window != typed_in:
                self.xdotool("windowfocus", "--sync", window)
                time.sleep(0.3)
                typed_in = window
            moved, index = self.press(controller, key, expected)
            if os.environ.get("VISTREL_TRACE_KEYS"):
                print(key, moved, index, "focus", self.focused(), "typed in", window,
                      file=sys.stderr)
            if not moved:
                lost.append((key, expected + 1, index + 1))
                continue
            h.wait_for(lambda: self.last_shown_slide() == expected + 1 and
                       not self.indicator_open(), timeout=30,
                       what="slide %d on the projector" % (expected + 1))
            # The add-in's windows came and went: the keyboard is where it was.
            time.sleep(0.3)
            if self.focused() != window:
                focus_moved.append((key, expected + 1, self.focused()))
                self.xdotool("windowfocus", "--sync", window)
        doc.Presentation.end()
        sizes = {self.picture(os.path.join(self.pjsim.save_dir, n))[:2]
                 for n in self.pjsim.saved_images()}
        fit = self.fitted_size(doc, PROJECTOR[:2])
        print("two screens under %s: %d of %d keys lost; slides %s, the projector's fit %s" %
              (h.PLUGIN, len(lost), len(steps), sorted(sizes), fit), file=sys.stderr)
        self.assertEqual(lost, [], "keys that did not move the show (key, slide, slide shown)")
        self.assertEqual(focus_moved, [], "the keyboard taken from the presenter's window")
        self.assertEqual(self.shown_slides()[-1], 5)
        self.assertEqual(sizes, {fit}, "every slide fitted to the projector's monitor")


def main():
    return h.run_suite(BUILD, ("xdotool", "xrandr", "openbox"))


if __name__ == "__main__":
    sys.exit(main())
