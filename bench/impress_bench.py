"""Slide change to slide on the projector, in real Impress with the Vistrel
extension, against pjsim over loopback, on a 1024 x 768 screen.

Prints, over a 20-slide show: the median and 95th percentile from the slide
change (the controller's gotoNextSlide) until pjsim was told to show the
slide, for a saved presentation (each slide was sent ahead while the one
before it was up) and for one with unsaved edits (each slide exported and
sent at its turn); beside them the bare transfer of the same exported files
(send_photo: open, send, show, close); and what the add-in, export included,
adds to a slide on top of that bare transfer.

Usage: /usr/bin/python3 bench/impress_bench.py BUILD_DIR"""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "vistrel", "impress", "tests"))
import impress_harness as h  # noqa: E402

SLIDES = 20
PROTOCOL = "vnd.lanterra.vistrel:"


class LogTail:
    """pjsim's verbose log read as it grows: counts the end headers (shows)."""

    def __init__(self, path):
        self.file = open(path)
        self.shown = 0
        self.rest = ""

    def poll(self):
        self.rest += self.file.read()
        lines = self.rest.split("\n")
        self.rest = lines.pop()
        for line in lines:
            if line.startswith("< 01 A2 ") and line.split()[6] == "01":
                self.shown += 1
        return self.shown

    def wait_beyond(self, count, timeout=60):
        deadline = time.perf_counter() + timeout
        while self.poll() <= count:
            if time.perf_counter() > deadline:
                raise TimeoutError("pjsim showed nothing")
            time.sleep(0.001)
        return time.perf_counter()


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(p / 100 * (len(ordered) - 1))))]


def describe(name, seconds):
    ms = [s * 1000 for s in seconds]
    print("%-44s median %7.1f ms   p95 %7.1f ms   (%d slides)" %
          (name, statistics.median(ms), percentile(ms, 95), len(ms)))
    return statistics.median(ms)


def make_deck(office, path):
    import uno
    doc = office.desktop.loadComponentFromURL("private:factory/simpress", "_blank", 0,
                                              h.props(Hidden=True))
    pages = doc.DrawPages
    first = pages.getByIndex(0)
    first.Width, first.Height = 28000, 21000  # 4:3, as the 1024 x 768 screen
    while pages.Count < SLIDES:
        pages.insertNewByIndex(pages.Count - 1)
    for i in range(SLIDES):
        page = pages.getByIndex(i)
        background = doc.createInstance("com.sun.star.drawing.Background")
        background.FillStyle = uno.Enum("com.sun.star.drawing.FillStyle", "SOLID")
        background.FillColor = (i * 0x0B3D71) & 0xFFFFFF
        page.Background = background
        shape = doc.createInstance("com.sun.star.drawing.TextShape")
        page.add(shape)
        shape.Position = uno.createUnoStruct("com.sun.star.awt.Point", 2000, 2000)
        shape.Size = uno.createUnoStruct("com.sun.star.awt.Size", 20000, 6000)
        shape.String = "Slide %d: the quick brown fox jumps over the lazy dog" % (i + 1)
    doc.storeToURL(uno.systemPathToFileUrl(path), ())
    doc.close(True)


def run_show(office, deck, tail, edited):
    import uno
    doc = office.desktop.loadComponentFromURL(uno.systemPathToFileUrl(deck), "_blank", 0, ())
    if edited:
        doc.setModified(True)
    helper = office.create("com.sun.star.frame.DispatchHelper")
    # Run Slide Show once the command is enabled (the document's open event was seen).
    time.sleep(1.0)
    shown = tail.poll()
    helper.executeDispatch(doc.CurrentController.Frame, PROTOCOL + "RunSlideShow", "", 0, ())
    controller = h.wait_for(lambda: doc.Presentation.Controller if doc.Presentation.isRunning()
                            else None, timeout=30, what="the slide show")
    tail.wait_beyond(shown)
    latencies = []
    for _ in range(SLIDES - 1):
        shown = tail.poll()
        # Let the look-ahead of the previous slide finish, as a presenter's pause would.
        time.sleep(0.3)
        tail.poll()
        shown = tail.shown
        start = time.perf_counter()
        controller.gotoNextSlide()
        latencies.append(tail.wait_beyond(shown) - start)
    doc.Presentation.end()
    doc.setModified(False)
    doc.close(True)
    return latencies


def bare_transfers(build, work, pjsim, tail, env, count):
    """send_photo of already exported slide images, each under a name of its
    own so that the projector holds none of them yet; timed like a slide, up
    to pjsim being told to show it (the program's start included)."""
    images = sorted(n for n in os.listdir(work) if n.startswith("PV") and n.endswith(".bmp"))
    times = []
    for i in range(count):
        copy = os.path.join(tempfile.gettempdir(), "bare%02d-%d.bmp" % (i, os.getpid()))
        shutil.copyfile(os.path.join(work, images[i % len(images)]), copy)
        shown = tail.poll()
        start = time.perf_counter()
        sender = subprocess.Popen([os.path.join(build, "bin", "send_photo"), copy,
                                   str(pjsim.tcp)], env=env, stdout=subprocess.DEVNULL)
        times.append(tail.wait_beyond(shown) - start)
        sender.wait(30)
        os.remove(copy)
    return times


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    build = os.path.abspath(sys.argv[1])
    reason = h.missing_prerequisite(build)
    if reason or not os.path.exists(os.path.join(build, "bin", "send_photo")):
        print("impress_bench skipped:", reason or "bin/send_photo is not built")
        return 0
    base = tempfile.mkdtemp(prefix="impress-bench-")
    root = os.path.join(base, "root")
    answers = os.path.join(base, "answers.txt")
    with open(answers, "w") as f:
        f.write("Select\n")
    xvfb = h.Xvfb(1024, 768)
    office = pjsim = None
    try:
        pjsim = h.Pjsim(os.path.join(build, "bin", "pjsim"), os.path.join(base, "received"),
                        os.path.join(base, "pjsim.log"))
        env = dict(os.environ, DISPLAY=xvfb.display, SAL_USE_VCLPLUGIN="gen",
                   LANTERRA_ROOT=root, LANTERRA_UI="headless",
                   LANTERRA_UI_LOG=os.path.join(base, "ui.jsonl"), LANTERRA_UI_ANSWERS=answers,
                   LANTERRA_LANGID="1033", LANTERRA_SEEKWIRE_SUBNETS="127.0.0.1/8",
                   LANTERRA_SEEKWIRE_UDP_PORT=str(pjsim.udp),
                   LANTERRA_SEEKWIRE_TCP_PORT=str(pjsim.tcp))
        for args in (["add", "--name", "Sim", "--lan", "127.0.0.1", "--port", str(pjsim.tcp)],
                     ["select", "0"]):
            subprocess.run([os.path.join(build, "bin", "pjdevices")] + args, env=env, check=True,
                           stdout=subprocess.DEVNULL)
        log = open(os.path.join(base, "soffice.log"), "w")
        profile = os.path.join(base, "profile")
        pipe = "impress-bench-%d" % os.getpid()
        office = h.Office(profile, env, pipe, log)
        h.install_extension(office, os.path.join(build, "bin", "vistrel.oxt"))
        office.terminate()
        office = h.Office(profile, env, pipe, log)
        time.sleep(2)
        deck = os.path.join(base, "bench.odp")
        make_deck(office, deck)
        tail = LogTail(pjsim.log_path)

        print("Impress with Vistrel against pjsim on 127.0.0.1, screen 1024 x 768, "
              "%d slides" % SLIDES)
        ahead = run_show(office, deck, tail, edited=False)
        work = os.path.join(root, "temp", "Vistrel")
        # Another file name: the projector holds none of its images yet.
        edited = os.path.join(base, "edited.odp")
        shutil.copyfile(deck, edited)
        not_ahead = run_show(office, edited, tail, edited=True)
        bare = bare_transfers(build, work, pjsim, tail, env, SLIDES - 1)

        sent_ahead = describe("slide sent ahead (saved presentation)", ahead)
        exported = describe("slide not sent ahead (unsaved edits)", not_ahead)
        anchor = describe("bare transfer of an exported file", bare)
        p95 = percentile([s * 1000 for s in bare], 95)
        print("over the bare transfer (target at most 50 ms): sent ahead %.1f ms median, "
              "%.1f ms p95; exported at its turn (waits for the show to rest) %.1f ms median, "
              "%.1f ms p95" % (sent_ahead - anchor, percentile([s * 1000 for s in ahead], 95) - p95,
                               exported - anchor,
                               percentile([s * 1000 for s in not_ahead], 95) - p95))
        return 0
    finally:
        if office:
            office.terminate()
        if pjsim:
            pjsim.stop()
        xvfb.stop()
        if os.environ.get("IMPRESS_BENCH_KEEP"):
            print("bench folder kept:", base)
        else:
            shutil.rmtree(base, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
