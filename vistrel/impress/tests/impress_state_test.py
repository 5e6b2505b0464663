"""The extension added for one user (the .oxt alone, no converter installed)
in a real Impress: its Help opens the help the package carries, or says
"Opening of the help file failed." when the opener fails; Viewer Output says
the converter is needed; an office started with --headless on the same
profile loads the extension but connects no add-in.

Usage: impress_state_test.py BUILD_DIR [unittest arguments]
Exits with 77 (skipped) when soffice, Xvfb or Python UNO is missing."""

import glob
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import impress_harness as h  # noqa: E402
import impress_extension_test as base  # noqa: E402

BUILD = base.BUILD
HELP_FAILED = "Opening of the help file failed."
CONVERTER_NEEDED = "Viewer Output needs the converter Pictavo.\r\nInstall the lanterra package."


class ImpressOneUserTest(base.ImpressFixture):
    """One office on a profile with the .oxt; the build's programs are not on
    PATH, as for a user who added the extension and nothing else."""

    @classmethod
    def prepare_sandbox(cls):
        build_bin = os.path.join(BUILD, "bin")
        cls.env["PATH"] = os.pathsep.join(
            p for p in cls.env.get("PATH", "").split(os.pathsep)
            if p and os.path.abspath(p) != build_bin)
        # The office's own runtime folder, where its work folder goes.
        cls.runtime = os.path.join(cls.base, "run")
        os.makedirs(cls.runtime, mode=0o700)
        cls.env["XDG_RUNTIME_DIR"] = cls.runtime

    def write_opener(self, script):
        with open(self.opener, "w") as f:
            f.write("#!/bin/sh\n" + script)
        os.chmod(self.opener, 0o755)
        self.addCleanup(lambda: os.path.exists(self.opener) and os.remove(self.opener))

    def boxes_after(self, before, count=1):
        records = h.wait_for(
            lambda: [r for r in self.ui_records()[before:] if r["kind"] == "messagebox"]
            if len([r for r in self.ui_records()[before:] if r["kind"] == "messagebox"]) >= count
            else None, timeout=30, what="the add-in's message")
        return [r["text"] for r in records]

    def work_folders(self):
        return set(glob.glob(os.path.join(self.runtime, "Vistrel-*")))

    def test_1_help_opens_what_the_package_carries(self):
        self.write_opener('printf "%%s\\n" "$1" >> "%s"\n' % self.opened)
        before = len(self.ui_records())
        self.dispatch("Help")

        def opened():
            if not os.path.exists(self.opened):
                return None
            with open(self.opened) as f:
                return f.read().split()
        try:
            path = h.wait_for(opened, timeout=30, what="the help opened")[-1]
        finally:
            os.remove(self.opener)
        self.assertTrue(path.startswith(self.profile), "the package's own help: " + path)
        self.assertIn(os.path.basename(path), ("PictavoaHelpE.chm", "index.html"))
        self.assertTrue(os.path.exists(path), path)
        self.barrier()  # Help again, failing without the opener: its box ends the wait
        texts = [r["text"] for r in self.ui_records()[before:] if r["kind"] == "messagebox"]
        self.assertEqual(texts, [HELP_FAILED], "no box while it opened")

    def test_2_an_opener_that_fails_is_said(self):
        # As xdg-open does with no browser: a line on stderr and a failure.
        self.write_opener('echo "Couldn\'t find a suitable web browser!" >&2\nexit 3\n')
        before = len(self.ui_records())
        self.dispatch("Help")
        self.assertEqual(self.boxes_after(before), [HELP_FAILED])

    def test_3_viewer_output_says_the_converter_is_needed(self):
        doc = self.open_deck()
        states = self.watch_states(["ViewerOutput"])
        h.wait_for(lambda: states.get(base.PROTOCOL + "ViewerOutput"), timeout=20,
                   what="Viewer Output enabled")
        before = len(self.ui_records())
        self.dispatch("ViewerOutput", doc.CurrentController.Frame)
        self.assertEqual(self.boxes_after(before), [CONVERTER_NEEDED])

    def test_4_a_headless_office_connects_no_add_in(self):
        type(self).office.terminate()
        type(self).office = None
        before = self.work_folders()
        wrapper = os.path.join(self.base, "soffice-headless")
        with open(wrapper, "w") as f:
            f.write('#!/bin/sh\nexec "%s" --headless "$@"\n' % h.SOFFICE)
        os.chmod(wrapper, 0o755)
        log_start = os.path.getsize(self.soffice_log.name)
        program, h.SOFFICE = h.SOFFICE, wrapper
        try:
            office = h.Office(self.profile, self.env, self.pipe, self.soffice_log)
        finally:
            h.SOFFICE = program
        type(self).office = office
        # A presentation opened, as the converter's own office does.
        self.open_deck()

        def told():
            with open(self.soffice_log.name, errors="replace") as f:
                f.seek(log_start)
                return "a headless office: the add-in is not connected" in f.read()
        h.wait_for(told, timeout=30, what="the extension declining the connection")
        self.assertLessEqual(self.work_folders(), before, "no work folder of its own")
        menu = [e for e in base.tools_entries(self.manager_of(office))
                if e.get("CommandURL", "").startswith(base.PROTOCOL)]
        # The bars stay in the profile from the start with windows; no second
        # popup is added.
        self.assertLessEqual(len(menu), 1)


def main():
    return h.run_suite(BUILD)


if __name__ == "__main__":
    sys.exit(main())
