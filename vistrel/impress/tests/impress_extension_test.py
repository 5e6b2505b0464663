"""The Vistrel extension inside a real Impress under Xvfb, driven through UNO
from outside: the command bars it puts into Impress, the slides a show run
with its command sends to pjsim, a projector lost in the middle of a show,
build steps with animations on, and the connection it offers the converter.

Usage: impress_extension_test.py BUILD_DIR [unittest arguments]
Exits with 77 (skipped) when soffice, Xvfb or Python UNO is missing."""

import json
import os
import shutil
import stat
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import impress_harness as h  # noqa: E402

BUILD = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else None
MODULE = "com.sun.star.presentation.PresentationDocument"
TOOLBAR = "private:resource/toolbar/custom_orvanelanterra"
PROTOCOL = "vnd.lanterra.vistrel:"
COMMANDS = ["ViewerOutput", "RunSlideShow", "CommSettings", "Settings", "Help"]
MENU_LABELS = ["Viewer Output", "Run Slide Show", "Communication Settings", "Setting", "Help"]
# One background a slide, so an image on the projector tells which slide it is.
SLIDE_COLOURS = [0xC00000, 0x00A000, 0x0000C0, 0xC0C000, 0x00C0C0]
SLIDES = len(SLIDE_COLOURS)
DECK = "deck"


def name_hash(text):
    value = 1469598103934665603
    for byte in text.encode():
        value ^= byte
        value = (value * 1099511628211) & 0xFFFFFFFFFFFFFFFF
    return "%016x" % value


def slide_of(saved_name):
    """The slide number in a received image, <n>-PV<deck>(<slide>-<count>-<build>).bmp"""
    inner = saved_name.split("(", 1)[1]
    return int(inner.split("-", 1)[0])


def tools_entries(manager):
    menu = manager.getSettings("private:resource/menubar/menubar", False)
    for i in range(menu.Count):
        item = {p.Name: p.Value for p in menu.getByIndex(i)}
        if item.get("CommandURL") == ".uno:ToolsMenu":
            sub = item["ItemDescriptorContainer"]
            return [{p.Name: p.Value for p in sub.getByIndex(j)} for j in range(sub.Count)]
    return []


def items_of(container):
    return [{p.Name: p.Value for p in container.getByIndex(i)} for i in range(container.Count)]


class ImpressFixture(unittest.TestCase):
    """One Impress with the extension installed, for all tests of a class."""

    # How the add-in shows its windows: "headless" (answers from a file), or
    # None for windows as a user gets them.
    ui_mode = "headless"
    # A UNO call into an office that hangs never returns: past this limit a
    # test's office is killed, so the call fails and the run goes on.
    TEST_LIMIT_S = 300

    def setUp(self):
        watchdog = threading.Timer(self.TEST_LIMIT_S, self._office_hung)
        watchdog.daemon = True
        watchdog.start()
        # Cleanups run last first: the limit also covers the test's cleanups.
        self.addCleanup(watchdog.cancel)

    def _office_hung(self):
        office = type(self).office
        print("%s: the office did not answer within %d s; it is killed" %
              (self.id(), self.TEST_LIMIT_S), file=sys.stderr, flush=True)
        if office:
            office.kill()

    @classmethod
    def setUpClass(cls):
        cls.base = tempfile.mkdtemp(prefix="vistrel-impress-")
        cls.root = os.path.join(cls.base, "root")
        cls.profile = os.path.join(cls.base, "profile")
        cls.answers = os.path.join(cls.base, "answers.txt")
        cls.ui_log = os.path.join(cls.base, "ui.jsonl")
        # Help opens the file with this program while it exists; while it does
        # not, opening fails and the add-in says so in a box.
        cls.opener = os.path.join(cls.base, "opener")
        cls.opened = os.path.join(cls.base, "opened.txt")
        with open(cls.answers, "w") as f:
            f.write("Select\n")
        cls.xvfb = h.Xvfb(1024, 768)
        cls.office = None
        cls.pjsim = None
        try:
            cls.pjsim = h.Pjsim(os.path.join(BUILD, "bin/pjsim"), os.path.join(cls.base, "received"),
                                os.path.join(cls.base, "pjsim.log"))
            cls.env = dict(
                os.environ, DISPLAY=cls.xvfb.display, SAL_USE_VCLPLUGIN=h.PLUGIN,
                LANTERRA_ROOT=cls.root, LANTERRA_UI_LOG=cls.ui_log,
                LANTERRA_UI_ANSWERS=cls.answers, LANTERRA_LANGID="1033",
                LANTERRA_SEEKWIRE_SUBNETS="127.0.0.1/8",
                LANTERRA_SEEKWIRE_UDP_PORT=str(cls.pjsim.udp),
                LANTERRA_SEEKWIRE_TCP_PORT=str(cls.pjsim.tcp),
                LANTERRA_OPENER=cls.opener, VISTREL_TRACE="1",
                # The programs on PATH, as an installed system has them.
                PATH=os.path.join(BUILD, "bin") + os.pathsep + os.environ.get("PATH", ""))
            # The user's default: windows wherever there is a display.
            cls.env.pop("LANTERRA_UI", None)
            if cls.ui_mode:
                cls.env["LANTERRA_UI"] = cls.ui_mode
            # The search gives the projector's address; the port is the one of
            # the user's LAN setting.
            pjdevices = os.path.join(BUILD, "bin/pjdevices")
            for args in (["add", "--name", "Sim", "--lan", "127.0.0.1", "--port",
                          str(cls.pjsim.tcp)], ["select", "0"]):
                subprocess.run([pjdevices] + args, env=cls.env, check=True,
                               stdout=subprocess.DEVNULL)
            cls.prepare_sandbox()
            cls.soffice_log = open(os.path.join(cls.base, "soffice.log"), "w")
            cls.pipe = "vistrel-test-%d" % os.getpid()
            cls.prepare_profile()
            # Impress connects the add-in when it starts: the first start with it.
            cls.office = cls.start_office()
        except BaseException:
            cls.tearDownClass()
            raise

    @classmethod
    def prepare_profile(cls):
        """Adds the extension to the fresh profile and makes the tests' deck, in
        an office of its own without windows (SAL_USE_VCLPLUGIN=svp): this
        setup is not what the tests are about, and the window plugins now and
        then crash in the office's own code when a hidden document made over
        UNO is closed (gtk3)."""
        cls.office = cls.start_office(with_addin=False, plugin="svp")
        cls.install_addin()
        cls.deck = cls.make_deck()
        cls.office.terminate()
        cls.office = None

    @classmethod
    def install_addin(cls):
        """Adds the extension package to the profile, in the running office."""
        h.install_extension(cls.office, cls.extension_package())

    @classmethod
    def extension_package(cls):
        return os.path.join(BUILD, "bin/vistrel.oxt")

    @classmethod
    def prepare_sandbox(cls):
        """Settings the add-in reads when Impress connects it, before the start."""

    @classmethod
    def reg_set(cls, key, name, kind, data):
        subprocess.run([os.path.join(BUILD, "bin/lanterra-reg"), "set", key, name, kind, data],
                       env=cls.env, check=True, stdout=subprocess.DEVNULL)

    @classmethod
    def tearDownClass(cls):
        if cls.office:
            cls.office.terminate()
        if cls.pjsim:
            cls.pjsim.stop()
        cls.xvfb.stop()
        if os.environ.get("VISTREL_KEEP_TEST_DIR"):
            print("test folder kept:", cls.base)
        else:
            shutil.rmtree(cls.base, ignore_errors=True)

    @classmethod
    def start_office(cls, with_addin=True, plugin=None):
        env = dict(cls.env, SAL_USE_VCLPLUGIN=plugin) if plugin else cls.env
        office = h.Office(cls.profile, env, cls.pipe, cls.soffice_log)
        if not with_addin:
            return office
        # The start job connects the add-in from Impress's loop; its menu entry
        # is the sign it is done.
        try:
            h.wait_for(lambda: any(e.get("CommandURL") == PROTOCOL + "Menu"
                                   for e in tools_entries(cls.manager_of(office))),
                       timeout=60, what="the add-in's connection")
        except BaseException:
            office.kill()
            raise
        return office

    @staticmethod
    def manager_of(office):
        supplier = office.singleton("com.sun.star.ui.theModuleUIConfigurationManagerSupplier")
        return supplier.getUIConfigurationManager(MODULE)

    @classmethod
    def make_deck(cls):
        import uno
        doc = cls.office.desktop.loadComponentFromURL(
            "private:factory/simpress", "_blank", 0, h.props(Hidden=True))
        pages = doc.DrawPages
        while pages.Count < SLIDES:
            pages.insertNewByIndex(pages.Count - 1)
        for i, colour in enumerate(SLIDE_COLOURS):
            page = pages.getByIndex(i)
            background = doc.createInstance("com.sun.star.drawing.Background")
            background.FillStyle = uno.Enum("com.sun.star.drawing.FillStyle", "SOLID")
            background.FillColor = colour
            page.Background = background
        path = os.path.join(cls.base, DECK + ".odp")
        doc.storeToURL(uno.systemPathToFileUrl(path), ())
        doc.close(True)
        return path

    # --- helpers -------------------------------------------------------------

    def open_deck(self):
        import uno
        doc = self.office.load(uno.systemPathToFileUrl(self.deck))
        self.addCleanup(self.close_document, doc)
        return doc

    def close_document(self, doc):
        # A text document has no show; a modified one left open would make
        # the office's end ask whether to save it, a question nobody answers.
        try:
            show = getattr(doc, "Presentation", None)
            if show is not None and show.isRunning():
                show.end()
            doc.setModified(False)
            self.office.on_main_thread(lambda: doc.close(True))
        except Exception:
            pass

    def dispatch(self, command, frame=None):
        helper = self.office.create("com.sun.star.frame.DispatchHelper")
        target = frame if frame is not None else self.office.desktop
        helper.executeDispatch(target, PROTOCOL + command, "", 0, ())

    def watch_states(self, commands):
        """The enabled state of each command as Impress's menus are told it."""
        import unohelper
        from com.sun.star.frame import XStatusListener
        states = {}

        class Listener(unohelper.Base, XStatusListener):
            def statusChanged(self, event):
                states[event.FeatureURL.Complete] = event.IsEnabled

            def disposing(self, source):
                pass

        transformer = self.office.create("com.sun.star.util.URLTransformer")
        listener = Listener()
        for command in commands:
            url = h.uno_struct("com.sun.star.util.URL")
            url.Complete = PROTOCOL + command
            _, url = transformer.parseStrict(url)
            dispatch = self.office.desktop.queryDispatch(url, "", 0)
            self.assertIsNotNone(dispatch, command)
            dispatch.addStatusListener(listener, url)
            self.addCleanup(dispatch.removeStatusListener, listener, url)
        return states

    def run_slide_show(self, doc):
        """Run Slide Show as a user clicks it: once the command is enabled."""
        states = self.watch_states(["RunSlideShow"])
        h.wait_for(lambda: states.get(PROTOCOL + "RunSlideShow"), timeout=20,
                   what="Run Slide Show enabled")
        self.dispatch("RunSlideShow", doc.CurrentController.Frame)
        return self.running_controller(doc)

    def addin_values(self):
        """The add-in's values in the user's hive: name (lower case) to text."""
        path = os.path.join(self.root, "registry", "HKCU.reg")
        values, inside = {}, False
        with open(path, encoding="utf-8-sig") as f:
            for line in f:
                line = line.strip()
                if line.startswith("["):
                    inside = line.lower() == "[hkey_current_user\\software\\orvane lanterra 2\\vistrel]"
                elif inside and line.startswith('"') and "=" in line:
                    name, value = line.split("=", 1)
                    values[name.strip('"').lower()] = value
        return values

    # --- the office's windows as X shows them --------------------------------

    def xdotool(self, *args):
        return subprocess.run(["xdotool"] + list(args), env=self.env, capture_output=True,
                              text=True, timeout=30)

    def window(self, title, timeout=30):
        """The X window of the office's whose whole title matches, once it is mapped."""
        try:
            found = h.wait_for(lambda: self.xdotool("search", "--onlyvisible", "--name",
                                                    "^%s$" % title).stdout.split(),
                               timeout=timeout, what="the window " + title)
        except TimeoutError as e:
            # What was on the screen, and what reached the add-in, tell why.
            raise AssertionError(
                "%s; windows shown: %s; the add-in's last logged windows: %s;"
                " soffice's last lines:\n%s"
                % (e, self.shown_window_names(), self.ui_records()[-3:],
                   self.office_log_tail())) from e
        return found[0]

    def shown_window_names(self):
        ids = self.xdotool("search", "--onlyvisible", "--name", ".").stdout.split()
        return [self.xdotool("getwindowname", i).stdout.strip() for i in ids]

    def office_log_tail(self, lines=40):
        with open(self.soffice_log.name, errors="replace") as f:
            return "".join(f.readlines()[-lines:])

    def window_gone(self, title):
        return not self.xdotool("search", "--onlyvisible", "--name", "^%s$" % title).stdout.split()

    def keys(self, window, *keys):
        """Types the keys into the window as the keyboard would."""
        self.xdotool("windowfocus", "--sync", window)
        time.sleep(0.2)
        self.xdotool("key", "--delay", "100", *keys)

    def ui_records(self):
        if not os.path.exists(self.ui_log):
            return []
        with open(self.ui_log) as f:
            return [json.loads(line) for line in f if line.strip()]

    def barrier(self):
        """Waits until everything Impress's loop had queued for the add-in ran:
        Help is dispatched, and its box (the help file is not there) is logged."""
        before = len(self.ui_records())
        self.dispatch("Help")
        h.wait_for(lambda: len(self.ui_records()) > before, timeout=30, what="the Help box")

    def running_controller(self, doc):
        return h.wait_for(lambda: doc.Presentation.Controller if doc.Presentation.isRunning()
                          and doc.Presentation.Controller is not None else None,
                          timeout=30, what="the slide show")

    def shown_count(self):
        return sum(1 for shown in self.pjsim.viewer_sends() if shown)

    def indicator_open(self):
        """Whether the add-in's indicator is up, that is a slide step runs."""
        up = False
        for r in self.ui_records():
            if r["kind"] == "dialog" and r.get("dialog") == "indicator":
                if r.get("action") == "open":
                    up = True
                elif r.get("action") == "close":
                    up = False
        return up

    def wait_for_shown(self, count):
        """Until count slides were shown on pjsim and the step that showed the
        last one has ended. A slide change that reaches the add-in while a step
        runs (it lets Impress's loop run while it waits for the projector, and
        it sends the slide after the shown one before it ends) only updates
        the slide it knows, by design: the next change sends it. A presenter
        does not change slides within those milliseconds; a test would."""
        h.wait_for(lambda: self.shown_count() >= count and not self.indicator_open(),
                   timeout=60, what="%d slides shown on pjsim and the step ended" % count)

    def wait_for_sent_ahead(self, slide):
        """Until the slide after this one has reached pjsim ahead of its turn.
        The add-in shows a slide the projector holds at once and sends the next
        one only once the show has rested; a presenter stays on a slide that
        long, a test that goes on at once would find nothing ahead."""
        h.wait_for(lambda: slide + 1 in [slide_of(n) for n in self.pjsim.saved_images()]
                   and not self.indicator_open(),
                   timeout=30, what="slide %d sent ahead to pjsim" % (slide + 1))

    def work_image(self, slide):
        return os.path.join(self.root, "temp", "Vistrel", "PV%s(%d-%d-0).bmp" % (DECK, slide, SLIDES))

    @staticmethod
    def fitted_size(doc, screen, viewer=(1024, 768)):
        """The size the add-in exports the deck's slides at for a screen (or
        monitor) of screen = (width, height) and a viewer of viewer: the slide
        fitted to the screen, then that fit shrunk into the viewer."""
        page = doc.DrawPages.getByIndex(0)
        width_pt, height_pt = round(page.Width * 72 / 2540), round(page.Height * 72 / 2540)
        sw, sh = screen
        s1 = min(sw / width_pt, sh / height_pt)
        w1, h1 = round(width_pt * s1), round(height_pt * s1)
        s2 = min(1.0, viewer[0] / sw, viewer[1] / sh)
        return round(w1 * s2), round(h1 * s2)

    def assertExportedAt(self, doc, slide, screen=(1024, 768)):
        """The work image of the slide has the size the add-in fits it to
        (the office is not left to pick a size of its own)."""
        width, height, _ = self.picture(self.work_image(slide))
        self.assertEqual((width, height), self.fitted_size(doc, screen),
                         "the exported picture of slide %d" % slide)

    def picture(self, path):
        """An image file read by Impress itself: its width, height, and the
        colour at a pixel."""
        import uno
        provider = self.office.create("com.sun.star.graphic.GraphicProvider")
        graphic = provider.queryGraphic(h.props(URL=uno.systemPathToFileUrl(path)))
        dib = graphic.getDIB().value
        # A DIB with or without the file header before it.
        start, pixels = 0, None
        if dib[:2] == b"BM":
            start, pixels = 14, struct.unpack_from("<I", dib, 10)[0]
        header, width, height, _, bits = struct.unpack_from("<IiiHH", dib, start)
        if pixels is None:
            colours = struct.unpack_from("<I", dib, start + 32)[0]
            pixels = start + header + (colours * 4 if bits <= 8 else 0)
        self.assertIn(bits, (24, 32), "a true-colour picture")
        row_bytes = ((width * bits + 31) // 32) * 4

        def colour(x, y):
            row = (abs(height) - 1 - y) if height > 0 else y
            at = pixels + row * row_bytes + x * (bits // 8)
            b, g, r = dib[at], dib[at + 1], dib[at + 2]
            return (r << 16) | (g << 8) | b
        return width, abs(height), colour

    def centre_colour(self, path):
        """The colour in the middle of an image file."""
        width, height, colour = self.picture(path)
        return colour(width // 2, height // 2)

    def assertColourNear(self, actual, expected, slide):
        for shift in (16, 8, 0):
            self.assertLess(abs(((actual >> shift) & 255) - ((expected >> shift) & 255)), 40,
                            "slide %d shows %06x, not %06x" % (slide, actual, expected))



class ImpressExtensionTest(ImpressFixture):
    """In the order a user meets the extension: first start, a show, a show
    without the command, edits, the converter, a restart, removal."""


    def test_1_first_start_puts_menu_and_hidden_toolbar(self):
        manager = self.manager_of(self.office)
        ours = [e for e in tools_entries(manager) if e.get("CommandURL", "").startswith(PROTOCOL)]
        self.assertEqual(len(ours), 1, "one popup of the add-in in Tools")
        self.assertEqual(ours[0]["Label"], "Orvane Lanterra")
        items = items_of(ours[0]["ItemDescriptorContainer"])
        self.assertEqual([i["CommandURL"] for i in items], [PROTOCOL + c for c in COMMANDS])
        self.assertEqual([i["Label"] for i in items], MENU_LABELS)

        bar = manager.getSettings(TOOLBAR, False)
        self.assertEqual(bar.UIName, "Orvane Lanterra")
        self.assertEqual([i["CommandURL"] for i in items_of(bar)], [PROTOCOL + c for c in COMMANDS])
        images = manager.getImageManager()
        # Small icons (gen), large ones (GTK and KDE desktops) and 32 pixels:
        # a size with no face shows its button as text.
        for size in (0, 1, 2):
            for command in COMMANDS:
                self.assertTrue(images.hasImage(size, PROTOCOL + command),
                                "%s has a face of image size %d" % (command, size))

        states = self.office.singleton("com.sun.star.ui.theWindowStateConfiguration")
        state = {p.Name: p.Value for p in states.getByName(MODULE).getByName(TOOLBAR)}
        self.assertFalse(state["Visible"], "the toolbar is hidden on the very first start")
        self.assertEqual(self.addin_values().get("firststart"), "dword:00000001")

    def test_2_slide_commands_follow_open_presentations(self):
        states = self.watch_states(["RunSlideShow", "ViewerOutput", "Help"])
        h.wait_for(lambda: states.get(PROTOCOL + "RunSlideShow") is False, timeout=10,
                   what="Run Slide Show disabled with no presentation open")
        doc = self.open_deck()
        h.wait_for(lambda: states.get(PROTOCOL + "RunSlideShow") is True
                   and states.get(PROTOCOL + "ViewerOutput") is True, timeout=20,
                   what="the slide commands enabled by an open presentation")
        self.close_document(doc)
        h.wait_for(lambda: states.get(PROTOCOL + "RunSlideShow") is False
                   and states.get(PROTOCOL + "ViewerOutput") is False, timeout=20,
                   what="the slide commands disabled when the last one closed")
        self.assertTrue(states.get(PROTOCOL + "Help"), "Help stays enabled")

    def test_2b_help_opens_the_addins_own_help(self):
        with open(self.opener, "w") as f:
            f.write('#!/bin/sh\nprintf "%%s\\n" "$1" >> "%s"\n' % self.opened)
        os.chmod(self.opener, 0o755)
        before = len(self.ui_records())
        try:
            self.dispatch("Help")
            def opened_files():
                if not os.path.exists(self.opened):
                    return None
                with open(self.opened) as f:
                    return f.read().split()
            opened = h.wait_for(opened_files, timeout=30, what="the help opened")
        finally:
            os.remove(self.opener)
        # The compiled help beside the converter, or its pages where the build
        # had no help compiler.
        self.assertIn(opened[-1][len(BUILD):], ["/bin/PictavoaHelpE.chm",
                                                "/bin/PictavoaHelpE/index.html"])
        self.assertTrue(os.path.exists(opened[-1]))
        self.barrier()  # Help fails again without the opener
        self.assertEqual([r["text"] for r in self.ui_records()[before:]],
                         ["Opening of the help file failed."], "no box while it opened")

    def test_3_run_slide_show_sends_every_slide_in_order(self):
        doc = self.open_deck()
        sends_before = len(self.pjsim.viewer_sends())
        controller = self.run_slide_show(doc)
        # The first slide opens the connection selection; the search finds
        # pjsim and the answer picks it.
        self.wait_for_shown(1)
        self.wait_for_sent_ahead(1)
        for slide in range(2, SLIDES + 1):
            controller.gotoNextSlide()
            self.wait_for_shown(slide)
            if slide < SLIDES:
                self.wait_for_sent_ahead(slide)
        # Every image arrived once, in slide order, and shows its slide.
        saved = self.pjsim.saved_images()
        self.assertEqual([slide_of(name) for name in saved], list(range(1, SLIDES + 1)))
        for name in saved:
            slide = slide_of(name)
            self.assertColourNear(self.centre_colour(os.path.join(self.pjsim.save_dir, name)),
                                  SLIDE_COLOURS[slide - 1], slide)
        # Each slide but the last went ahead of its turn with show flag 0 and
        # was shown from the projector's store when its turn came.
        sends = self.pjsim.viewer_sends()[sends_before:]
        self.assertEqual(sends, [True] + [False, True] * (SLIDES - 1))
        # Each slide was exported at the fit of the 1024 x 768 screen: 1024 x 575.
        for slide in range(1, SLIDES + 1):
            self.assertExportedAt(doc, slide)

        # Back to slide 4 of a saved presentation: its image of this show is reused.
        before = os.stat(self.work_image(4)).st_mtime_ns
        controller.gotoPreviousSlide()
        self.wait_for_shown(SLIDES + 1)
        self.assertEqual(os.stat(self.work_image(4)).st_mtime_ns, before)
        doc.Presentation.end()

    def test_4_show_started_by_impress_sends_nothing(self):
        doc = self.open_deck()
        before = len(self.pjsim.viewer_sends())
        doc.Presentation.start()
        controller = self.running_controller(doc)
        for _ in range(SLIDES - 1):
            controller.gotoNextSlide()
        doc.Presentation.end()
        self.barrier()
        self.assertEqual(len(self.pjsim.viewer_sends()), before)

    def test_5_unsaved_edits_export_every_slide_anew(self):
        doc = self.open_deck()
        doc.setModified(True)
        sends_before = len(self.pjsim.viewer_sends())
        shown = self.shown_count()
        controller = self.run_slide_show(doc)
        self.wait_for_shown(shown + 1)
        controller.gotoNextSlide()
        self.wait_for_shown(shown + 2)
        before = os.stat(self.work_image(1)).st_mtime_ns
        controller.gotoPreviousSlide()
        self.wait_for_shown(shown + 3)
        self.assertEqual(self.pjsim.viewer_sends()[sends_before:], [True] * 3,
                         "no slide goes ahead of unsaved edits")
        self.assertNotEqual(os.stat(self.work_image(1)).st_mtime_ns, before,
                            "slide 1 exported again")
        self.assertTrue(doc.isModified(), "the edits stay unsaved")
        doc.Presentation.end()

    def test_6_converter_reaches_this_impress_on_a_private_pipe(self):
        doc = self.open_deck()
        name = "lanterra-%d-%s" % (os.getuid(), name_hash(os.path.abspath(self.root)))
        socket_path = "/tmp/OSL_PIPE_%d_%s" % (os.getuid(), name)
        mode = os.lstat(socket_path).st_mode
        self.assertTrue(stat.S_ISSOCK(mode))
        self.assertEqual(mode & 0o077, 0, "only this user reaches the pipe")
        context = h.resolve(name)
        desktop = context.ServiceManager.createInstanceWithContext(
            "com.sun.star.frame.Desktop", context)
        urls = []
        components = desktop.Components.createEnumeration()
        while components.hasMoreElements():
            urls.append(components.nextElement().URL)
        self.assertIn(doc.URL, urls)

    def test_6b_converter_turns_the_open_presentation_into_a_viewer_index(self):
        doc = self.open_deck()
        os.makedirs(os.path.join(self.root, "drives", "e"), exist_ok=True)
        # The presentation program as the converter looks it up.
        reg = os.path.join(BUILD, "bin/lanterra-reg")
        progid = "HKCR\\com.sun.star.ServiceManager"
        for args in ([progid + "\\CLSID", "@", "sz", "{2E4A4A27-6F4B-4F53-9E4C-4C414E544552}"],
                     [progid, "Backend", "sz", "libreoffice"]):
            subprocess.run([reg, "set"] + args, env=self.env, check=True,
                           stdout=subprocess.DEVNULL)
        env = dict(self.env, LANTERRA_UI="headless")
        run = subprocess.run([os.path.join(BUILD, "bin/pictavo-cli"), "convert", "--running",
                              "--drive", "E:", "--name", "talk"], env=env, capture_output=True,
                             text=True, timeout=300)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.stdout.strip(), "e:\\talk.idx: %d slides" % SLIDES)
        images = sorted(os.listdir(os.path.join(self.root, "drives", "e", "talk")))
        self.assertEqual([i for i in images if i.lower().endswith(".jpg")],
                         ["talk%04d.jpg" % n for n in range(1, SLIDES + 1)])
        # The user's presentation stays open in this Impress, unmodified.
        self.assertFalse(doc.isModified())
        self.assertEqual(doc.DrawPages.Count, SLIDES)

    def test_7_restart_keeps_bars_without_duplicates(self):
        type(self).office.terminate()
        type(self).office = self.start_office()
        manager = self.manager_of(self.office)
        ours = [e for e in tools_entries(manager) if e.get("CommandURL", "").startswith(PROTOCOL)]
        self.assertEqual(len(ours), 1)
        self.assertEqual(len(items_of(ours[0]["ItemDescriptorContainer"])), len(COMMANDS))
        self.assertEqual(len(items_of(manager.getSettings(TOOLBAR, False))), len(COMMANDS))
        states = self.office.singleton("com.sun.star.ui.theWindowStateConfiguration")
        state = {p.Name: p.Value for p in states.getByName(MODULE).getByName(TOOLBAR)}
        self.assertFalse(state["Visible"], "a later start keeps the toolbar as it was")

    def test_8_removal_takes_menu_and_toolbar_away(self):
        manager = self.manager_of(self.office)
        h.remove_extension(self.office)
        h.wait_for(lambda: not any(e.get("CommandURL", "").startswith(PROTOCOL)
                                   for e in tools_entries(manager)),
                   timeout=30, what="the menu entry removed")
        self.assertFalse(manager.hasSettings(TOOLBAR))
        # Removing it is the user's unload: the toolbar's place is kept for next time.
        values = self.addin_values()
        for name in ("toolbarleft", "toolbartop", "toolbarrowindex"):
            self.assertIn(name, values)


# The LAN tuning the projector-lost tests give the add-in's settings file: an
# answer is waited for this long, and a command sent this many times more.
LAN_ACK_TIMEOUT_MS = 1500
LAN_RESENDS = 1
# Opening a LAN link waits this long at most for the connection; the tuning
# does not change it.
LAN_OPEN_CHECK_MS = 5000


class ImpressProjectorLostTest(ImpressFixture):
    """A projector that goes away mid-show: each slide costs at most the
    configured time-outs while Impress keeps answering, the user is told, and
    a later slide goes through once the projector is back."""

    @classmethod
    def prepare_sandbox(cls):
        app = os.path.join(cls.base, "app")
        os.makedirs(app)
        with open(os.path.join(app, "Glimmora2.ini"), "w") as f:
            f.write("[Communication Settings]\r\nLanAckTimeout=%d\r\nLanReSendCount=%d\r\n"
                    % (LAN_ACK_TIMEOUT_MS, LAN_RESENDS))
        cls.reg_set("HKLM\\Software\\Orvane Lanterra 2\\Vistrel", "AppPath", "sz",
                    "C:" + app.replace("/", "\\"))

    def step_and_watch(self, controller, index, since):
        """Goes to slide index + 1 and calls into Impress until the add-in has
        shown its message (during a show a notice that leaves the keys to the
        show) and closed its indicator: the seconds that took, the longest a
        call into Impress took meanwhile, and the UI records."""
        def ended():
            records = self.ui_records()[since:]
            notices = [i for i, r in enumerate(records)
                       if r["kind"] == "notice" and r.get("action") == "open"]
            return notices and any(r.get("dialog") == "indicator" and r.get("action") == "close"
                                   for r in records)
        start = time.monotonic()
        controller.gotoSlideIndex(index)
        slowest = 0.0
        while True:
            before = time.monotonic()
            self.assertEqual(controller.getCurrentSlideIndex(), index)
            slowest = max(slowest, time.monotonic() - before)
            if ended():
                return time.monotonic() - start, slowest, self.ui_records()[since:]
            self.assertLess(time.monotonic() - start, 60, "the slide step never ended")
            time.sleep(0.02)

    def test_lost_projector_costs_each_slide_its_time_outs_and_a_later_slide_retries(self):
        doc = self.open_deck()
        controller = self.run_slide_show(doc)
        self.wait_for_shown(1)
        # One connection attempt that gets no answer: the connection check, then
        # a command sent and waited for as often as the tuning says. The export
        # of the slide and the one after it, on a busy machine, come on top.
        bound = (LAN_OPEN_CHECK_MS + (LAN_RESENDS + 1) * LAN_ACK_TIMEOUT_MS) / 1000 + 2
        # Well under one answer's time-out: Impress's loop runs during the waits.
        call_bound = LAN_ACK_TIMEOUT_MS / 1000 / 2
        # (how the projector is lost, pjsim's options, the slide index it is lost
        # on, the one it is back for, the first line of the message the user gets)
        cases = [
            ("gone", None, 1, 2, "Failure in the connection."),
            ("silent", ["--fault", "silence"], 3, 4, "There is no projector response."),
            ("off", ["--off"], 3, 2, "Cannot send. Switch on the power of the projector."),
        ]
        for name, options, lost, back, message in cases:
            with self.subTest(name):
                self.pjsim.stop()
                if options is not None:
                    self.pjsim.start(*options)
                took, slowest, records = self.step_and_watch(controller, lost, len(self.ui_records()))
                print("%s: the slide step took %.2f s, the slowest call into Impress %.3f s"
                      % (name, took, slowest), file=sys.stderr)
                self.assertLess(took, bound)
                self.assertLess(slowest, call_bound, "Impress stopped answering during the step")
                kinds = [(r["kind"], r.get("action")) for r in records]
                self.assertLess(kinds.index(("dialog", "open")), kinds.index(("notice", "open")),
                                "the indicator shows while the projector is waited for")
                self.assertNotIn(("messagebox", None), kinds, "no box takes the show's keys")
                notices = [r for r in records if r["kind"] == "notice" and r.get("action") == "open"]
                self.assertEqual([n["text"].split("\n")[0] for n in notices], [message],
                                 "one message for the slide")

                # The projector is back: the next slide goes through.
                self.pjsim.stop()
                for old in os.listdir(self.pjsim.save_dir):
                    os.remove(os.path.join(self.pjsim.save_dir, old))
                self.pjsim.start()
                controller.gotoSlideIndex(back)
                h.wait_for(lambda: back + 1 in [slide_of(n) for n in self.pjsim.saved_images()],
                           timeout=60, what="slide %d on the projector again" % (back + 1))
        doc.Presentation.end()


class ImpressAnimationTest(ImpressFixture):
    """With the add-in's animation setting on, a click's effect is a build step
    of its own on the projector."""

    # The slide (index) holding a shape that appears on a click.
    ANIMATED = 1

    @classmethod
    def prepare_sandbox(cls):
        cls.reg_set("HKCU\\Software\\Orvane Lanterra 2\\Vistrel", "Animation", "dword", "1")

    @classmethod
    def make_deck(cls):
        import uno
        path = super().make_deck()
        doc = cls.office.desktop.loadComponentFromURL(
            uno.systemPathToFileUrl(path), "_blank", 0, h.props(Hidden=True))
        page = doc.DrawPages.getByIndex(cls.ANIMATED)
        shape = doc.createInstance("com.sun.star.drawing.RectangleShape")
        page.add(shape)
        size, where = h.uno_struct("com.sun.star.awt.Size"), h.uno_struct("com.sun.star.awt.Point")
        size.Width, size.Height, where.X, where.Y = 8000, 6000, 2000, 2000
        shape.Size, shape.Position = size, where
        shape.FillColor = 0xFFFFFF
        cls.appear_on_click(page, shape)
        doc.store()
        doc.close(True)
        return path

    @classmethod
    def appear_on_click(cls, page, shape):
        """The nodes Impress's own animation pane makes for an entrance on a
        click: the main sequence, a click group started by the next step, and
        the effect, marked as started by a click, that shows the shape."""
        import uno
        const = uno.getConstantByName

        def node(service, user_data=(), **values):
            made = cls.office.create("com.sun.star.animations." + service)
            for name, value in values.items():
                setattr(made, name, value)
            if user_data:
                made.UserData = tuple(named(n, v) for n, v in user_data)
            return made

        def named(name, value):
            pair = h.uno_struct("com.sun.star.beans.NamedValue")
            pair.Name, pair.Value = name, value
            return pair

        def short(constant):
            return uno.Any("short", const("com.sun.star.presentation." + constant))

        hold = const("com.sun.star.animations.AnimationFill.HOLD")
        effect = node("ParallelTimeContainer", Begin=0.0, Fill=hold, user_data=(
            ("node-type", short("EffectNodeType.ON_CLICK")),
            ("preset-class", short("EffectPresetClass.ENTRANCE")),
            ("preset-id", "ooo-entrance-appear")))
        effect.appendChild(node("AnimateSet", Target=shape, AttributeName="Visibility",
                                To=True, Duration=0.001, Begin=0.0))
        step = node("ParallelTimeContainer", Begin=0.0, Fill=hold)
        step.appendChild(effect)
        click = h.uno_struct("com.sun.star.animations.Event")
        click.Trigger = const("com.sun.star.animations.EventTrigger.ON_NEXT")
        group = node("ParallelTimeContainer", Fill=hold)
        group.Begin = uno.Any("com.sun.star.animations.Event", click)
        group.appendChild(step)
        main = node("SequenceTimeContainer",
                    user_data=(("node-type", short("EffectNodeType.MAIN_SEQUENCE")),))
        main.appendChild(group)
        page.AnimationNode.appendChild(main)

    def white_share(self, path):
        """How much of an image, sampled on a grid, is white (the shape)."""
        width, height, colour = self.picture(path)
        samples = [colour(x, y) for y in range(0, height, 8) for x in range(0, width, 8)]
        return sum(1 for c in samples if all((c >> s) & 255 > 215 for s in (16, 8, 0))) \
            / len(samples)

    def test_click_effect_sends_a_build_step(self):
        doc = self.open_deck()
        controller = self.run_slide_show(doc)
        self.wait_for_shown(1)
        controller.gotoSlideIndex(self.ANIMATED)
        self.wait_for_shown(2)
        controller.gotoNextEffect()
        self.wait_for_shown(3)

        def record(name):
            inner = name.split("(", 1)[1].split(")", 1)[0]
            return tuple(int(part) for part in inner.split("-"))
        h.wait_for(lambda: len(self.pjsim.saved_images()) >= 3, timeout=30,
                   what="the build step's image stored")
        saved = self.pjsim.saved_images()
        slide = self.ANIMATED + 1
        self.assertEqual([record(n) for n in saved],
                         [(1, SLIDES, 0), (slide, SLIDES, 0), (slide, SLIDES, 1)])
        # The step's image is the slide as the click left it: the shape is there.
        white = [self.white_share(os.path.join(self.pjsim.save_dir, n)) for n in saved[1:]]
        self.assertLess(white[0], 0.01, "the shape is hidden before the click")
        self.assertGreater(white[1], 0.05, "the shape shows after the click")
        doc.Presentation.end()


class ImpressStartTest(ImpressFixture):
    """LibreOffice starts with the extension installed, windows on as a user
    has them, under the plugin the tests run on: the add-in connects (the
    fixture waited for its menu), a presentation opens, and soffice carries no
    second window toolkit."""

    ui_mode = None

    def test_impress_starts_with_the_add_in_and_no_second_toolkit(self):
        deck = self.open_deck()
        self.assertEqual(deck.DrawPages.Count, SLIDES)
        self.assertIsNone(self.office.process.poll(), "the office still runs")
        mapped = ""
        for pid in os.listdir("/proc"):
            try:
                with open("/proc/%s/cmdline" % pid, "rb") as f:
                    command = f.read()
                if command.startswith(b"/usr/lib/libreoffice/program/soffice.bin") and \
                        self.profile.encode() in command:
                    with open("/proc/%s/maps" % pid) as f:
                        mapped = f.read()
            except (OSError, ValueError):
                continue
        self.assertIn("libvistrel.so", mapped, "the add-in is loaded")
        for toolkit in ("libQt6", "liblanterra_qt.so"):
            self.assertNotIn(toolkit, mapped, "no second toolkit in the office")


class ImpressWindowsTest(ImpressFixture):
    """The add-in's windows inside Impress, under the plugin the tests run on:
    drawn by the office's own toolkit in soffice's process (never a second
    toolkit there), answered by keys typed under Xvfb. Each window's picture
    goes to BUILD/screenshots/impress-<plugin>-<window>.png."""

    ui_mode = None

    def test_impress_and_writer_start_with_the_extension(self):
        # The add-in is connected (the fixture waited for its menu); now a
        # presentation and a text document open in windows of their own.
        import uno  # noqa: F401
        deck = self.open_deck()
        text = self.office.load("private:factory/swriter")
        self.addCleanup(self.close_document, text)
        text.Text.setString("Writer runs beside the add-in.")
        window = self.window(".* - LibreOffice Writer")
        self.owner_of(window)
        self.shot(window, "writer")
        self.shot(self.window(".*%s.* - LibreOffice Impress" % DECK), "impress")
        self.assertIsNone(self.office.process.poll(), "the office still runs")
        self.assertEqual(deck.DrawPages.Count, SLIDES)

    def owner_of(self, window):
        """The process that owns the window: this test's soffice.bin."""
        owner = self.xdotool("getwindowpid", window).stdout.strip()
        with open("/proc/%s/cmdline" % owner, "rb") as f:
            command = f.read().split(b"\0")
        self.assertTrue(command[0].endswith(b"soffice.bin"), "the window belongs to the office")
        self.assertIn(self.profile.encode(), b" ".join(command), "to this test's office")
        return owner

    def shot(self, window, name):
        path = os.path.join(BUILD, "screenshots", "impress-%s-%s.png" % (h.PLUGIN, name))
        # A window is painted a moment after it is mapped.
        time.sleep(0.5)
        self.assertTrue(h.screenshot(self.xvfb.display, window, path), "screenshot " + path)

    def dispatch_later(self, command):
        """A command whose window is modal: Impress's loop, and so any UNO call
        into it, waits for the answer; the dispatch is made on a thread."""
        dispatcher = threading.Thread(target=self.dispatch, args=(command,))
        dispatcher.start()
        self.addCleanup(dispatcher.join, 30)
        return dispatcher

    def test_message_box_is_the_office_s_own_and_a_key_answers_it(self):
        before = len(self.ui_records())
        dispatcher = self.dispatch_later("Help")
        window = self.window("Orvane Lanterra")
        owner = self.owner_of(window)
        with open("/proc/%s/maps" % owner) as f:
            mapped = f.read()
        self.assertIn("liblanterra_awt.so", mapped, "the office's toolkit draws the box")
        for toolkit in ("libQt6", "liblanterra_qt.so"):
            self.assertNotIn(toolkit, mapped, "no second toolkit in the office")
        self.shot(window, "messagebox")
        self.keys(window, "Return")
        records = h.wait_for(lambda: self.ui_records()[before:], timeout=20, what="the answer")
        self.assertEqual(records[-1]["text"], "Opening of the help file failed.")
        self.assertEqual(records[-1]["answer"], "OK")
        self.assertNotIn("default", records[-1], "the key answered, not a default")
        dispatcher.join(30)
        # Impress's loop runs again: it answers a call that needs it.
        self.assertEqual(self.open_deck().DrawPages.Count, SLIDES)

    def test_settings_window_opens_from_the_menu_and_its_ok_stores_the_choice(self):
        self.dispatch("Settings")
        window = self.window("Orvane Lanterra / Settings")
        self.owner_of(window)
        self.shot(window, "settings")
        # From "High Compression Mode" down to "High Quality Mode", then OK.
        self.keys(window, "Down", "Down", "Return")
        h.wait_for(lambda: self.addin_values().get("compress") == "dword:00000000", timeout=20,
                   what="High Quality Mode stored")
        h.wait_for(lambda: self.window_gone("Orvane Lanterra / Settings"), timeout=20,
                   what="the window closed by OK")


def main():
    return h.run_suite(BUILD)


if __name__ == "__main__":
    sys.exit(main())
