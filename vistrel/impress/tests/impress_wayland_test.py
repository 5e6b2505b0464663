"""A talk on a Wayland desktop: the office draws with GTK 3 on Wayland
(SAL_USE_VCLPLUGIN=gtk3 GDK_BACKEND=wayland) under sway without a screen of
its own, the presenter's keys come through a virtual keyboard (wtype). With
one output and with a panel and a projector as two outputs (Presenter Console
on), every key must move the show and the projector must get every slide
fitted to the output the show is on. Animation Support cannot capture a
Wayland window: the settings say why and the show sends exported slides.

sway refuses to run as root, so as root the test runs itself again as an
unprivileged user (made when missing, or $LANTERRA_TEST_USER): the office,
its UNO pipe, sway and pjsim all belong to that user.

Usage: impress_wayland_test.py BUILD_DIR [unittest arguments]
Exits with 77 (skipped) when soffice, Python UNO, sway, wtype or grim is
missing, or sway cannot start here."""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import impress_harness as h  # noqa: E402
import impress_extension_test as base  # noqa: E402
import hall_session  # noqa: E402
from impress_show_test import ShowFixture  # noqa: E402

BUILD = base.BUILD

# A wide laptop panel (the first output) and a 4:3 projector: a 16:9 slide
# fitted to the projector (1024 x 576) differs from the panel's fit.
PANEL = (2560, 1080)
PROJECTOR = (1024, 768)
# How long a key may take to move the show, an export and a transfer included.
KEY_LIMIT_S = 8
# The time between two presses of the presenter's clicker.
KEY_GAP_MS = 1500
# The presenter's keys: forward, back and forward again, as a clicker sends them.
KEYS = [("Right", 1), ("Right", 1), ("Left", -1), ("Right", 1), ("Next", 1)]


class SwayDesktop:
    """sway with its outputs, standing where the fixture expects its X server:
    no X display, and stop() ends it."""

    display = ""

    def __init__(self, outputs):
        self.base = tempfile.mkdtemp(prefix="vistrel-sway-")
        self.sway = hall_session.Sway(self.base, outputs)

    def stop(self):
        self.sway.stop()
        shutil.rmtree(self.base, ignore_errors=True)


class WaylandTalk(ShowFixture):
    """One office drawing on Wayland, with the extension, on sway's outputs."""

    outputs = [PROJECTOR]

    @classmethod
    def setUpClass(cls):
        try:
            desktop = SwayDesktop(cls.outputs)
        except (RuntimeError, TimeoutError) as e:
            raise unittest.SkipTest("sway cannot start here: %s" % e)
        cls.desktop = desktop
        orig = h.Xvfb
        h.Xvfb = lambda width, height: desktop
        try:
            super().setUpClass()
        finally:
            h.Xvfb = orig

    @classmethod
    def start_office(cls, with_addin=True, plugin=None):
        # The office on the compositor, never on an X server (no XWayland
        # either: $DISPLAY is unset).
        cls.env.pop("DISPLAY", None)
        sway = cls.desktop.sway.env
        cls.env.update(WAYLAND_DISPLAY=sway["WAYLAND_DISPLAY"], SWAYSOCK=sway["SWAYSOCK"],
                       XDG_RUNTIME_DIR=sway["XDG_RUNTIME_DIR"], XDG_SESSION_TYPE="wayland",
                       GDK_BACKEND="wayland", SAL_USE_VCLPLUGIN="gtk3")
        return super().start_office(with_addin, plugin)

    def screen_size(self):
        return self.outputs[-1]

    def press_through(self, controller, keys):
        """The keys typed into the window with the focus by one virtual
        keyboard, KEY_GAP_MS apart; the keys that did not move the show
        (key, slide expected, slide shown), 1-based."""
        path, index = [], controller.getCurrentSlideIndex()
        for _, step in keys:
            index += step
            path.append(index)
        gap = int(os.environ.get("VISTREL_KEY_GAP_MS", KEY_GAP_MS))
        typing = self.desktop.sway.type_sequence([k for k, _ in keys], gap)
        seen = [controller.getCurrentSlideIndex()]
        deadline = None
        while deadline is None or time.monotonic() < deadline:
            if deadline is None and typing.poll() is not None:
                deadline = time.monotonic() + KEY_LIMIT_S
            index = controller.getCurrentSlideIndex()
            if index != seen[-1]:
                seen.append(index)
            if len(seen) > len(path) and deadline is not None:
                break
            time.sleep(0.02)
        # Each key in turn moves the show from where the last one left it:
        # a key whose slide did not come next was lost.
        lost, position, moves = [], seen[0], seen[1:]
        for key, step in keys:
            if moves and moves[0] == position + step:
                position = moves.pop(0)
            else:
                lost.append((key, position + step + 1, position + 1))
        if not lost:
            h.wait_for(lambda: self.last_shown_slide() == position + 1 and
                       not self.indicator_open(), timeout=30,
                       what="slide %d on the projector" % (position + 1))
        return lost

    def talk(self):
        """A show of the deck driven by the keys; what the projector got."""
        doc = self.open_deck()
        controller = self.run_and_choose(doc)
        self.wait_for_shown(1)
        # The show's window, or with two outputs the Presenter Console (the
        # deck's own window), takes the keyboard when the show comes up.
        sway = self.desktop.sway
        h.wait_for(lambda: (sway.focused_window() or ("", "", ""))[0] == "libreoffice-impress"
                   or None, timeout=20,
                   what="the show or its console with the keyboard: %s" % (sway.windows(),))
        shows = [w for w in sway.windows() if w[1].startswith("Presenting: ")]
        self.assertEqual([w[2] for w in shows], [sway.outputs[-1][0]],
                         "the show on the projector's output (the last one): %s" % sway.windows())
        typed_into = sway.focused_window()
        lost = self.press_through(controller, KEYS)
        shot = os.path.join(BUILD, "screenshots", "impress-wayland-%d-outputs.png" %
                            len(self.outputs))
        os.makedirs(os.path.dirname(shot), exist_ok=True)
        self.desktop.sway.screenshot(shot)
        doc.Presentation.end()
        sizes = {self.picture(os.path.join(self.pjsim.save_dir, n))[:2]
                 for n in self.pjsim.saved_images()}
        fit = self.fitted_size(doc, PROJECTOR)
        print("Wayland with %d output(s): %d of %d keys lost (typed into %s); slides %s, "
              "the projector's fit %s" % (len(self.outputs), len(lost), len(KEYS), typed_into[1],
                                          sorted(sizes), fit), file=sys.stderr)
        self.assertEqual(sizes, {fit}, "every slide fitted to the projector's output")
        with self.subTest("keys"):
            self.assertEqual(lost, [], "keys that did not move the show (key, slide, slide shown)")
            # The slide it shows: it also holds the next one, sent ahead.
            self.assertEqual(self.last_shown_slide(), 4, "the projector shows the show's slide")


class WaylandOneOutputTest(WaylandTalk):
    outputs = [PROJECTOR]

    def test_every_key_moves_the_show_and_slides_fit_the_output(self):
        self.talk()


class WaylandTwoOutputsTest(WaylandTalk):
    """Panel and projector; the show goes to the projector, the Presenter
    Console to the panel."""

    outputs = [PANEL, PROJECTOR]

    def test_every_key_moves_the_show_and_slides_fit_the_projector(self):
        self.talk()


class WaylandCaptureTest(WaylandTalk):
    """Animation Support on, where no capture can be made."""

    @classmethod
    def prepare_sandbox(cls):
        cls.reg_set("HKCU\\Software\\Orvane Lanterra 2\\Vistrel", "Animation", "dword", "1")

    def test_show_sends_exported_slides_and_settings_say_why(self):
        self.talk()
        # The slides were exported at the projector's fit, not captured.
        self.assertTrue(os.path.exists(self.work_image(1)), "slide 1 exported")
        before = len(self.ui_records())
        self.dispatch("Settings")
        record = h.wait_for(lambda: [r for r in self.ui_records()[before:]
                                     if r.get("dialog") == "frmPVSet"], timeout=20,
                            what="the settings form")[-1]
        self.assertEqual(record.get("animation"), "0", "shown off where it cannot work")
        self.assertIn("Wayland", record.get("animationUnavailable", ""))
        # The stored choice is kept for a desktop that can capture.
        self.assertEqual(self.addin_values().get("animation"), "dword:00000001")


def run_as_session_user():
    """As root: this test again as the session's user, with the files it
    needs readable; its exit code."""
    uid, gid, home = hall_session.session_user()
    for path in (BUILD, os.path.dirname(os.path.abspath(__file__))):
        if not os.access(path, os.R_OK | os.X_OK) or os.stat(path).st_mode & 0o005 != 0o005:
            print("skipped: %s is not readable by the test's user (uid %d)" % (path, uid))
            return h.SKIP
    env = dict(os.environ, HOME=home)
    for variable in ("XDG_RUNTIME_DIR", "TMPDIR", "DISPLAY", "WAYLAND_DISPLAY"):
        env.pop(variable, None)
    return subprocess.run([sys.executable, os.path.abspath(__file__), BUILD] + sys.argv[2:],
                          env=env, cwd="/", preexec_fn=hall_session.as_user(uid, gid)).returncode


def main():
    if BUILD is None:
        print("usage: impress_wayland_test.py BUILD_DIR [unittest arguments]")
        return 2
    reason = h.missing_prerequisite(BUILD) or hall_session.wayland_missing()
    if reason:
        print("skipped:", reason)
        return h.SKIP
    if os.getuid() == 0:
        return run_as_session_user()
    result = unittest.main(argv=[sys.argv[0]] + sys.argv[2:], exit=False).result
    if result.testsRun and len(result.skipped) == result.testsRun:
        return h.SKIP
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
