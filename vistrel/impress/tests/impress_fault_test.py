"""A projector fault during a talk in a real Impress, with real windows: the
projector (pjsim) killed by its process id and started again, then put in
standby and switched on again. The show's keys (xdotool) keep moving the
show while the fault's message is up, the message never takes the keyboard,
and the slide on the screen reaches the projector within two seconds of its
return, without a key press.

Usage: impress_fault_test.py BUILD_DIR [unittest arguments]
Exits with 77 (skipped) when soffice, Xvfb, xdotool or Python UNO is missing."""

import os
import shutil
import signal
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import impress_harness as h  # noqa: E402
import impress_extension_test as base  # noqa: E402
from impress_show_test import ShowFixture  # noqa: E402

BUILD = base.BUILD
CAPTION = "Orvane Lanterra"
# The add-in asks a projector in fault at most every 2 s; what a test may add
# on top to notice the slide (pjsim's log is polled).
RETURN_LIMIT_S = 2.0
POLL_SLACK_S = 0.5


class ImpressFaultTest(ShowFixture):
    """One show: the projector drops off, comes back, goes to standby, comes
    back; each time the presenter keeps pressing Right."""

    ui_mode = None

    def choose_projector(self, doc):
        self.dispatch("RunSlideShow", doc.CurrentController.Frame)
        window = self.window("Select a Projector", timeout=60)
        deadline = time.monotonic() + 30
        while not self.window_gone("Select a Projector"):
            self.assertLess(time.monotonic(), deadline, "Return never took the projector")
            self.keys(window, "Return")
            time.sleep(1)
        return self.running_controller(doc)

    def notice_windows(self):
        return self.xdotool("search", "--onlyvisible", "--name", "^%s$" % CAPTION).stdout.split()

    def press_and_follow(self, controller, expected):
        """Right in the show's window; the show must move to slide expected
        (1-based) although a fault's message is up."""
        self.xdotool("key", "Right")
        focused = self.xdotool("getwindowfocus", "getwindowname").stdout.strip()
        h.wait_for(lambda: controller.getCurrentSlideIndex() == expected - 1, timeout=10,
                   what="Right moving the show to slide %d during the fault (keys went to %r)"
                   % (expected, focused))

    def projector_returns(self, controller, *options):
        """Starts pjsim again; the seconds until the slide on the screen was
        shown on it."""
        on_screen = controller.getCurrentSlideIndex() + 1
        self.pjsim.start(*options)
        back = time.monotonic()
        h.wait_for(lambda: self.last_shown_slide() == on_screen, timeout=10, step=0.02,
                   what="slide %d on the projector after its return" % on_screen)
        return time.monotonic() - back

    def kill_projector(self):
        os.kill(self.pjsim.process.pid, signal.SIGKILL)
        self.pjsim.process.wait(10)
        self.pjsim.process = None
        self.pjsim.log.close()

    def test_faults_never_halt_the_talk(self):
        doc = self.open_deck()
        time.sleep(1)
        controller = self.choose_projector(doc)
        h.wait_for(lambda: self.last_shown_slide() == 1, timeout=60, what="slide 1 on pjsim")
        self.wait_for_show_window()
        time.sleep(1)
        returns = []

        # Unplugged: the connection fails.
        self.kill_projector()
        self.press_and_follow(controller, 2)
        h.wait_for(lambda: self.notice_windows(), timeout=20, what="the fault's message")
        self.press_and_follow(controller, 3)
        returns.append(self.projector_returns(controller))
        h.wait_for(lambda: not self.notice_windows(), timeout=10,
                   what="the message gone with the projector's return")

        # Standby: it answers, its power is off.
        self.kill_projector()
        self.pjsim.start("--off")
        self.press_and_follow(controller, 4)
        h.wait_for(lambda: self.notice_windows(), timeout=20, what="the power message")
        self.press_and_follow(controller, 5)
        self.kill_projector()
        returns.append(self.projector_returns(controller))
        h.wait_for(lambda: not self.notice_windows(), timeout=10,
                   what="the message gone with the projector's return")

        print("\nslide on the projector after its return: %s s" %
              ", ".join("%.2f" % r for r in returns), file=sys.stderr)
        for seconds in returns:
            self.assertLessEqual(seconds, RETURN_LIMIT_S + POLL_SLACK_S)
        # No box was waited for during the show.
        self.assertFalse([r for r in self.ui_records() if r["kind"] == "messagebox"])

        # A message still up when the show ends goes with it.
        self.kill_projector()
        self.xdotool("key", "Left")
        h.wait_for(lambda: self.notice_windows(), timeout=20, what="the fault's message")
        doc.Presentation.end()
        h.wait_for(lambda: not doc.Presentation.isRunning(), timeout=20, what="the show ended")
        h.wait_for(lambda: not self.notice_windows(), timeout=10,
                   what="the message gone with the show")
        self.pjsim.start()


def main():
    return h.run_suite(BUILD, ("xdotool",))


if __name__ == "__main__":
    sys.exit(main())
