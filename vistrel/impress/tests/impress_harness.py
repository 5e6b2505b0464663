"""A real Impress for the extension's tests: Xvfb on a free display, soffice on
a profile of the test's own with a UNO pipe of the test's own, the built
extension installed into that profile, and pjsim on free loopback ports."""

import os
import shutil
import signal
import socket
import subprocess
import sys
import threading
import time
import unittest

SOFFICE = "/usr/lib/libreoffice/program/soffice"
# The office's window plugin the tests run under (SAL_USE_VCLPLUGIN): gen, the
# bare X11 one, unless $LANTERRA_VCLPLUGIN names another (gtk3, kf5).
PLUGIN = os.environ.get("LANTERRA_VCLPLUGIN") or "gen"
# Prerequisites missing: ctest shows the test as skipped.
SKIP = 77


def missing_prerequisite(build_dir):
    """Why the tests cannot run here, or None."""
    if not os.path.exists(SOFFICE):
        return "soffice is not installed (Debian: libreoffice-impress)"
    plugin = os.path.join(os.path.dirname(SOFFICE), "libvclplug_%slo.so" % PLUGIN)
    if not os.path.exists(plugin):
        return "the %s plugin of LibreOffice is not installed" % PLUGIN
    if shutil.which("Xvfb") is None:
        return "Xvfb is not installed (Debian: xvfb)"
    try:
        import uno  # noqa: F401
    except ImportError:
        return "Python UNO is missing (Debian: python3-uno, run with /usr/bin/python3)"
    for path in ("bin/vistrel.oxt", "bin/pjsim", "bin/pjdevices", "lib/libvistrel.so",
                 "lib/libquorvex.so", "lib/libnetsetra.so", "lib/libseekwire.so"):
        if not os.path.exists(os.path.join(build_dir, path)):
            return "%s is not built" % path
    return None



def run_suite(build_dir, programs=()):
    """A suite's entry: its usage, a skip (SKIP) saying what is missing where
    the office, the build or one of programs is not there, else its tests
    (unittest arguments after the build folder); the exit status."""
    if build_dir is None:
        print("usage: %s BUILD_DIR [unittest arguments]" % os.path.basename(sys.argv[0]))
        return 2
    reason = missing_prerequisite(build_dir)
    for program in programs:
        if reason is None and shutil.which(program) is None:
            reason = "%s is not installed" % program
    if reason:
        print("skipped:", reason)
        return SKIP
    result = unittest.main(argv=[sys.argv[0]] + sys.argv[2:], exit=False).result
    return 0 if result.wasSuccessful() else 1

def free_port(kind=socket.SOCK_STREAM):
    with socket.socket(socket.AF_INET, kind) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for(condition, timeout=30.0, step=0.05, what="a condition"):
    """Polls condition until it gives a true value; raises on timeout."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise TimeoutError("timed out waiting for " + what)
        time.sleep(step)


def resolve(pipe, attempts=3):
    """The component context of the office accepting on pipe. Now and then,
    most often on a busy machine, the office drops a new connection while it
    is set up (the bridge is disposed during its first call): a fresh one is
    tried then. NoConnectException when nothing accepts on the pipe."""
    import uno
    from com.sun.star.lang import DisposedException
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext(
        "com.sun.star.bridge.UnoUrlResolver", local)
    for attempt in range(1, attempts + 1):
        try:
            return resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
        except DisposedException:
            if attempt == attempts:
                raise


def screenshot(display, window, path):
    """Writes the X window's picture to path (PNG); False when it cannot."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    run = subprocess.run(["gm", "import", "-display", display, "-window", str(window), path],
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)
    return run.returncode == 0 and os.path.exists(path)


class Xvfb:
    def __init__(self, width=1024, height=768):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "%dx%dx24" % (width, height),
             "-nolisten", "tcp",
             # Without it the server resets when its last client leaves and
             # forgets what was set on it, monitors defined with xrandr too.
             "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as f:
            number = f.readline().strip()
        if not number:
            self.process.kill()
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number
        self.window_manager = None
        # A desktop has a window manager: Qt's full-screen show window gets
        # the keyboard through it. $LANTERRA_TEST_WM names one to run
        # (openbox), or none when unset.
        manager = os.environ.get("LANTERRA_TEST_WM")
        if manager:
            if shutil.which(manager) is None:
                self.stop()
                raise RuntimeError("the window manager %s is not installed" % manager)
            self.window_manager = subprocess.Popen(
                [manager], env=dict(os.environ, DISPLAY=self.display),
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(0.5)

    def stop(self):
        if self.window_manager:
            self.window_manager.terminate()
            self.window_manager.wait(10)
        self.process.terminate()
        self.process.wait(10)


class Office:
    """One soffice run on the given profile, reached through a pipe."""

    def __init__(self, profile, env, pipe, log):
        import uno
        self.pipe = pipe
        self.process = subprocess.Popen(
            [SOFFICE, "-env:UserInstallation=" + uno.systemPathToFileUrl(profile),
             "--accept=pipe,name=%s;urp;" % pipe, "--norestore", "--nologo",
             "--nodefault", "--nolockcheck"],
            env=env, stdout=log, stderr=log, start_new_session=True)
        # soffice is a script that starts soffice.bin (and starts it again
        # after a first start on a fresh profile): the whole group is ours, so
        # an office that does not end is killed whole, never left running to
        # answer the next start on the same profile and pipe.
        try:
            self.context = wait_for(self._connect, timeout=90, step=0.25, what="soffice")
            self.smgr = self.context.ServiceManager
            self.desktop = self.create("com.sun.star.frame.Desktop")
        except BaseException:
            self.kill()
            raise

    def _connect(self):
        from com.sun.star.connection import NoConnectException
        if self.process.poll() is not None:
            raise RuntimeError("soffice ended with %s" % self.process.returncode)
        try:
            return resolve(self.pipe)
        except NoConnectException:
            return None

    def create(self, service, *args):
        if args:
            return self.smgr.createInstanceWithArgumentsAndContext(service, args, self.context)
        return self.smgr.createInstanceWithContext(service, self.context)

    def singleton(self, name):
        return self.context.getValueByName("/singletons/" + name)

    def on_main_thread(self, call, timeout=120):
        """call() with the office's main thread as the one that serves it, as
        a user's File > Open is: the office calls back from its loop, and a
        call made while it waits is served by the thread that waits. (A
        document loaded from a bridge thread now and then stalls in the
        office's clipboard code under gtk3.)"""
        import unohelper
        from com.sun.star.awt import XCallback
        done = threading.Event()
        outcome = {}

        class Callback(unohelper.Base, XCallback):
            def notify(self, _data):
                try:
                    outcome["value"] = call()
                except Exception as e:  # handed to the waiting test
                    outcome["error"] = e
                finally:
                    done.set()

        self.create("com.sun.star.awt.AsyncCallback").addCallback(Callback(), None)
        if not done.wait(timeout):
            raise TimeoutError("the office's loop did not run the call within %d s" % timeout)
        if "error" in outcome:
            raise outcome["error"]
        return outcome.get("value")

    def load(self, url, *properties):
        """Opens a document in a window of its own, from the office's loop."""
        return self.on_main_thread(
            lambda: self.desktop.loadComponentFromURL(url, "_blank", 0, tuple(properties)))

    def quit(self):
        """Asks the office to end as File > Exit does: the end runs on its main
        thread. (Desktop.terminate called over the bridge runs it on a bridge
        thread, where the Qt plugins take many seconds to get the office idle
        on a busy machine.) Falls back to Desktop.terminate."""
        import uno  # noqa: F401
        from com.sun.star.util import URL
        url = URL()
        url.Complete = ".uno:Quit"
        dispatch = self.desktop.queryDispatch(url, "_self", 0)
        if dispatch is not None:
            dispatch.dispatch(url, ())
        else:
            self.desktop.terminate()

    def terminate(self):
        def ask():
            try:
                self.quit()
            except Exception:  # the bridge goes when the office ends
                pass
        # An office that never answers (a window of its own waiting under some
        # plugins) must not hold the test run: the question and the end get a
        # limit, then the office is killed.
        asking = threading.Thread(target=ask, daemon=True)
        asking.start()
        asking.join(60)
        try:
            self.process.wait(0 if asking.is_alive() else 60)
        except subprocess.TimeoutExpired:
            pass
        self.kill()

    def kill(self):
        """Ends whatever is left of the office's process group, and waits."""
        try:
            os.killpg(self.process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.process.wait()
        # soffice.bin may outlive the script that started it; wait until no
        # process of the group is left.
        wait_for(lambda: not _group_alive(self.process.pid), timeout=30, what="soffice's end")


def _group_alive(group):
    """Whether a process of the group still runs (zombies do not count: who
    reaps them is up to the machine's first process)."""
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        # After the name: state, parent, process group.
        if int(fields[2]) == group and fields[0] != "Z":
            return True
    return False


def props(**values):
    import uno  # noqa: F401 (makes the com.sun.star modules importable)
    from com.sun.star.beans import PropertyValue
    out = []
    for name, value in values.items():
        p = PropertyValue()
        p.Name = name
        p.Value = value
        out.append(p)
    return tuple(out)


def _command_environment():
    """Approves every question of the extension manager (there is no user)."""
    import unohelper
    from com.sun.star.ucb import XCommandEnvironment, XProgressHandler
    from com.sun.star.task import XInteractionHandler

    class Handler(unohelper.Base, XInteractionHandler):
        def handle(self, request):
            self.questions = getattr(self, "questions", 0) + 1
            for continuation in request.getContinuations():
                if continuation.queryInterface(
                        uno_type("com.sun.star.task.XInteractionApprove")) is not None:
                    continuation.select()
                    return

    class Progress(unohelper.Base, XProgressHandler):
        def push(self, status):
            pass

        def update(self, status):
            pass

        def pop(self):
            pass

    class Environment(unohelper.Base, XCommandEnvironment):
        def __init__(self):
            self.handler = Handler()
            self.progress = Progress()

        def getInteractionHandler(self):
            return self.handler

        def getProgressHandler(self):
            return self.progress

    return Environment()


def uno_type(name):
    import uno
    return uno.getTypeByName(name)


def install_extension(office, oxt):
    """Adds the package to the profile's user extensions (unopkg refuses root)."""
    import uno
    manager = office.singleton("com.sun.star.deployment.ExtensionManager")
    environment = _command_environment()
    try:
        manager.addExtension(uno.systemPathToFileUrl(oxt), (), "user", None, environment)
    except Exception as e:
        raise RuntimeError("the extension was not added: %s; questions asked: %r" %
                           (e, getattr(environment.handler, "questions", 0)))


def remove_extension(office, identifier="org.lanterra.vistrel"):
    manager = office.singleton("com.sun.star.deployment.ExtensionManager")
    manager.removeExtension(identifier, "", "user", None, _command_environment())


class Pjsim:
    """pjsim on free loopback ports, every command it answers logged (--verbose)."""

    def __init__(self, binary, save_dir, log_path):
        self.binary = binary
        self.tcp = free_port()
        self.udp = free_port(socket.SOCK_DGRAM)
        self.save_dir = save_dir
        self.log_path = log_path
        self.log = None
        self.process = None
        open(log_path, "w").close()
        self.start()

    def start(self, *extra):
        """Runs pjsim (again) on the same ports, with extra options such as
        faults; the log goes on, so sends counted before stay counted."""
        readies = self._readies()
        self.log = open(self.log_path, "a")
        self.process = subprocess.Popen(
            [self.binary, "--tcp", "127.0.0.1:%d" % self.tcp, "--search", str(self.udp),
             "--save", self.save_dir, "--verbose"] + list(extra),
            stdout=self.log, stderr=subprocess.STDOUT)
        wait_for(lambda: self._readies() > readies, timeout=20, what="pjsim")

    def _readies(self):
        return sum(1 for line in self._log_text().splitlines() if line.strip() == "ready")

    def _log_text(self):
        with open(self.log_path) as f:
            return f.read()

    def stop(self):
        if self.process is None:
            return
        self.process.terminate()
        self.process.wait(10)
        self.process = None
        self.log.close()

    def viewer_sends(self, lines=None):
        """One entry a viewer file header pjsim was sent, in order: True when an
        end header followed (shown), False when the file was only stored.
        lines: a part of the log, else all of it."""
        sends = []
        for line in (self._log_text().splitlines() if lines is None else lines):
            if not line.startswith("< "):
                continue
            frame = [int(b, 16) for b in line[2:].split() if len(b) == 2]
            if len(frame) < 6 or frame[0] != 0x01 or frame[1] != 0xA2:
                continue
            if frame[5] == 1:
                if sends:
                    sends[-1] = True
            else:
                sends.append(False)
        return sends

    def saved_images(self, settle=5.0):
        """The files pjsim saved, in the order it got them. pjsim writes them
        out on a poll of its own (every 200 ms), after it logged them: the
        files of the sends its current run logged are waited for, up to
        settle seconds."""
        deadline = time.monotonic() + settle
        while self._unsaved() and time.monotonic() < deadline:
            time.sleep(0.05)
        names = [n for n in os.listdir(self.save_dir) if n[0].isdigit()] \
            if os.path.isdir(self.save_dir) else []
        return sorted(names, key=lambda n: int(n.split("-", 1)[0]))

    def _unsaved(self):
        """Whether the current run logged more viewer files than it saved."""
        lines = self._log_text().splitlines()
        readies = [i for i, line in enumerate(lines) if line.strip() == "ready"]
        run = lines[readies[-1]:] if readies else lines
        saved = sum(1 for line in run if line.startswith("saved ") and "/logo." not in line)
        return len(self.viewer_sends(run)) > saved


def uno_struct(name):
    import uno
    return uno.createUnoStruct(name)
