"""The Impress add-in the way a user gets it, in a real Impress under Xvfb
with a fresh profile: Run Slide Show puts every slide on pjsim.

  installed_impress_test.py shared TOOLS_DIR
      the extension the package unpacked into LibreOffice's shared folder;
      nothing is added to the profile. TOOLS_DIR holds bin/pjsim etc. (/usr).
  installed_impress_test.py package TOOLS_DIR OXT
      the self-contained OXT added to the profile, from a folder where no
      library of the build is beside it."""

import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "vistrel", "impress", "tests"))
import impress_extension_test as t  # noqa: E402
import impress_harness as h  # noqa: E402

MODE = sys.argv[1] if len(sys.argv) > 1 else None
OXT = os.path.abspath(sys.argv[3]) if len(sys.argv) > 3 else None


class AddinAsInstalled(t.ImpressFixture):
    def test_toolbar_and_slide_show(self):
        manager = self.manager_of(self.office)
        bar = manager.getSettings(t.TOOLBAR, False)
        self.assertEqual([i["CommandURL"] for i in t.items_of(bar)],
                         [t.PROTOCOL + c for c in t.COMMANDS])
        doc = self.open_deck()
        controller = self.run_slide_show(doc)
        self.wait_for_shown(1)
        for slide in range(2, t.SLIDES + 1):
            controller.gotoNextSlide()
            self.wait_for_shown(slide)
        self.assertEqual([t.slide_of(name) for name in self.pjsim.saved_images()],
                         list(range(1, t.SLIDES + 1)))
        doc.Presentation.end()


class SharedExtension(AddinAsInstalled):
    @classmethod
    def install_addin(cls):
        """The package put it where every user's LibreOffice finds it."""


class SelfContainedPackage(AddinAsInstalled):
    @classmethod
    def extension_package(cls):
        return OXT


def main():
    if MODE not in ("shared", "package") or len(sys.argv) < 3 or (MODE == "package" and not OXT):
        print(__doc__)
        return 2
    t.BUILD = os.path.abspath(sys.argv[2])
    if not os.path.exists(h.SOFFICE):
        print("skipped: soffice is not installed")
        return h.SKIP
    case = SharedExtension if MODE == "shared" else SelfContainedPackage
    suite = unittest.defaultTestLoader.loadTestsFromTestCase(case)
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
