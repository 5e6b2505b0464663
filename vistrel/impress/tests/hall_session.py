"""Desktops of a lecture hall for the extension's tests: a laptop panel and a
projector side by side on one X screen (two monitors, a window manager), and
a Wayland desktop (sway without a screen of its own) with one or two outputs,
its own unprivileged user, keys typed through a virtual keyboard."""

import os
import pwd
import shutil
import subprocess
import time

import impress_harness as h


def monitor_spec(area):
    """xrandr's geometry of a monitor (width, height, x): about 96 dpi."""
    width, height, x = area
    return "%d/%dx%d/%d+%d+0" % (width, width // 4, height, height // 4, x)


def two_monitor_xvfb(panel, projector):
    """An Xvfb class whose screen holds the panel (the server's one output,
    at the left) and the projector (at its right), each (width, height, x),
    under openbox as a desktop has a window manager. Its monitors_kept says
    whether the server kept them."""
    class TwoMonitorXvfb(h.Xvfb):
        def __init__(self, width=0, height=0):
            # openbox unless the run names another, for this server only: a
            # test's later servers keep the run's own choice.
            manager = os.environ.get("LANTERRA_TEST_WM")
            os.environ["LANTERRA_TEST_WM"] = manager or "openbox"
            try:
                super().__init__(panel[0] + projector[0], max(panel[1], projector[1]))
            finally:
                if manager is None:
                    del os.environ["LANTERRA_TEST_WM"]
            env = dict(os.environ, DISPLAY=self.display)
            query = subprocess.run(["xrandr", "--query"], env=env, capture_output=True,
                                   text=True).stdout.split("\n")
            outputs = [line.split()[0] for line in query if " connected" in line]
            for name, area, output in (("PANEL", panel, outputs[0] if outputs else "none"),
                                       ("PROJ", projector, "none")):
                subprocess.run(["xrandr", "--setmonitor", name, monitor_spec(area), output],
                               env=env, capture_output=True)
            listed = subprocess.run(["xrandr", "--listmonitors"], env=env, capture_output=True,
                                    text=True).stdout
            self.monitors_kept = "PROJ" in listed and "PANEL" in listed
    return TwoMonitorXvfb


# --- Wayland -----------------------------------------------------------------

TEST_USER = "lanterra-hall"
# How long the desktop's own keyboard stays: longer than any test.
RESIDENT_KEYBOARD_MS = 24 * 3600 * 1000


def wayland_missing():
    """Why a Wayland session cannot run here, or None."""
    for program, package in (("sway", "sway"), ("wtype", "wtype"), ("grim", "grim"),
                             ("swaymsg", "sway")):
        if shutil.which(program) is None:
            return "%s is not installed (Debian: %s)" % (program, package)
    if os.getuid() == 0 and shutil.which("useradd") is None:
        return "no useradd to make the unprivileged user sway needs"
    return None


def session_user():
    """(uid, gid, home) of the user sway and soffice run as: sway refuses root,
    so as root an unprivileged user is made (or $LANTERRA_TEST_USER taken);
    else the test's own user."""
    if os.getuid() != 0:
        entry = pwd.getpwuid(os.getuid())
        return entry.pw_uid, entry.pw_gid, entry.pw_dir
    name = os.environ.get("LANTERRA_TEST_USER") or TEST_USER
    try:
        entry = pwd.getpwnam(name)
    except KeyError:
        subprocess.run(["useradd", "--create-home", "--shell", "/bin/sh", name], check=True,
                       capture_output=True)
        entry = pwd.getpwnam(name)
    return entry.pw_uid, entry.pw_gid, entry.pw_dir


def hand_over(path, uid, gid):
    """Gives the tree to the session's user (the office writes its profile,
    the sandbox and the work folder there)."""
    if os.getuid() != 0:
        return
    for top, folders, files in os.walk(path):
        os.chown(top, uid, gid)
        for name in folders + files:
            try:
                os.chown(os.path.join(top, name), uid, gid, follow_symlinks=False)
            except OSError:
                pass


def as_user(uid, gid):
    """preexec_fn that drops to the user (when the test runs as root)."""
    if os.getuid() != 0:
        return None

    def drop():
        os.setgroups([])
        os.setgid(gid)
        os.setuid(uid)
    return drop


class Sway:
    """sway on the headless back end (no screen, pixel drawing in memory), as
    the session's user, with outputs of the given sizes ((width, height) each),
    the first one at the left."""

    def __init__(self, base, outputs):
        self.uid, self.gid, self.home = session_user()
        self.runtime = os.path.join(base, "xdg-runtime")
        os.makedirs(self.runtime, mode=0o700, exist_ok=True)
        config = os.path.join(base, "sway.config")
        with open(config, "w") as f:
            # Windows open floating or tiled as a desktop has them; new
            # windows get the focus, as sway gives it by default.
            f.write("output * bg #202020 solid_color\n")
        hand_over(base, self.uid, self.gid)
        self.env = dict(
            os.environ, XDG_RUNTIME_DIR=self.runtime, HOME=self.home,
            WLR_BACKENDS="headless", WLR_RENDERER="pixman", WLR_LIBINPUT_NO_DEVICES="1",
            WLR_HEADLESS_OUTPUTS="1")
        for variable in ("DISPLAY", "WAYLAND_DISPLAY", "SWAYSOCK"):
            self.env.pop(variable, None)
        self.log = open(os.path.join(base, "sway.log"), "w")
        self.process = subprocess.Popen(
            ["sway", "--config", config], env=self.env, stdout=self.log, stderr=self.log,
            preexec_fn=as_user(self.uid, self.gid), start_new_session=True)
        try:
            socket = h.wait_for(self._sockets, timeout=30, what="sway's sockets")
            self.env["WAYLAND_DISPLAY"], self.env["SWAYSOCK"] = socket
            self.outputs = []
            self._set_outputs(outputs)
            self._add_keyboard()
        except BaseException:
            self.stop()
            raise

    def _add_keyboard(self):
        """A keyboard in the seat from the start, as a laptop has one. Without
        it the seat has none until the first typed key brings a virtual one:
        the office binds its keyboard only then, and gets that first press
        among the keys already down when its window gets the keyboard, which
        no toolkit takes as a press (the first key of every sequence was
        lost)."""
        self.keyboard = subprocess.Popen(
            ["wtype", "-s", str(RESIDENT_KEYBOARD_MS)], env=self.env,
            preexec_fn=as_user(self.uid, self.gid), stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)

        def present():
            if self.keyboard.poll() is not None:
                raise RuntimeError("the virtual keyboard ended with %s" % self.keyboard.returncode)
            import json
            inputs = json.loads(self.swaymsg("-t", "get_inputs", "-r").stdout or "[]")
            return any(i.get("type") == "keyboard" for i in inputs)
        h.wait_for(present, timeout=20, what="the seat's keyboard")

    def _sockets(self):
        if self.process.poll() is not None:
            raise RuntimeError("sway ended with %s" % self.process.returncode)
        names = os.listdir(self.runtime)
        wayland = [n for n in names if n.startswith("wayland-") and not n.endswith(".lock")]
        ipc = [n for n in names if n.startswith("sway-ipc.")]
        if wayland and ipc:
            return wayland[0], os.path.join(self.runtime, ipc[0])
        return None

    def swaymsg(self, *args):
        return subprocess.run(["swaymsg"] + list(args), env=self.env, capture_output=True,
                              text=True, timeout=30, preexec_fn=as_user(self.uid, self.gid))

    def _output_names(self):
        import json
        return [o["name"] for o in json.loads(self.swaymsg("-t", "get_outputs", "-r").stdout)]

    def _set_outputs(self, sizes):
        names = h.wait_for(self._output_names, timeout=20, what="sway's first output")
        while len(names) < len(sizes):
            self.swaymsg("create_output")
            names = h.wait_for(lambda: self._output_names() if len(self._output_names()) >
                               len(names) else None, timeout=20, what="a new output")
        x = 0
        for name, (width, height) in zip(names, sizes):
            self.swaymsg("output", name, "mode", "%dx%d" % (width, height), "pos", str(x), "0")
            self.outputs.append((name, width, height, x))
            x += width

    def run(self, args, **kwargs):
        """A program of the session's user on this desktop."""
        return subprocess.run(args, env=self.env, preexec_fn=as_user(self.uid, self.gid),
                              **kwargs)

    def type_keys(self, *keys):
        """Each key pressed and released through a virtual keyboard, into the
        window with the focus, as a presenter's clicker does."""
        for key in keys:
            self.run(["wtype", "-k", key], capture_output=True, timeout=30)
            time.sleep(0.05)

    def type_sequence(self, keys, gap_ms):
        """The keys pressed one after the other, gap_ms apart, by one virtual
        keyboard that stays for the whole sequence (a presenter's clicker is
        one device; the seat's own keyboard keeps the office's keyboard bound
        before the first key comes). The running wtype."""
        args = ["wtype"]
        for i, key in enumerate(keys):
            args += (["-s", str(gap_ms)] if i else []) + ["-k", key]
        return subprocess.Popen(args, env=self.env, preexec_fn=as_user(self.uid, self.gid),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def windows(self):
        """(app id or class, name, output, focused) of each window."""
        import json
        tree = json.loads(self.swaymsg("-t", "get_tree").stdout or "{}")
        found = []

        def walk(node, output):
            if node.get("type") == "output":
                output = node.get("name")
            if node.get("type") in ("con", "floating_con") and node.get("name"):
                found.append((node.get("app_id") or "", node.get("name") or "", output,
                              bool(node.get("focused"))))
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child, output)
        walk(tree, None)
        return found

    def focused_window(self):
        """(app id or class, name, output) of the window with the focus."""
        focused = [w[:3] for w in self.windows() if w[3]]
        return focused[0] if focused else None

    def screenshot(self, path, output=None):
        args = ["grim"] + (["-o", output] if output else []) + [path]
        return self.run(args, capture_output=True, timeout=30).returncode == 0

    def stop(self):
        keyboard = getattr(self, "keyboard", None)
        if keyboard is not None and keyboard.poll() is None:
            keyboard.terminate()
            keyboard.wait()
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.log.close()
