"""Runs programs in real windows on a private X server, for tests and screenshots.

Input comes from xdotool and pixels from the server's frame buffer. Nothing sleeps for a fixed time:
a test waits for what it expects to see.
"""
import mmap
import os
import struct
import subprocess
import tempfile
import time
import zlib

PATIENCE = 120  # seconds


def wait_for(what, condition):
    """Returns the condition's first value that is true."""
    deadline = time.monotonic() + PATIENCE
    while not (value := condition()):
        if time.monotonic() > deadline:
            raise AssertionError(f"waited in vain for {what}")
        time.sleep(0.02)
    return value


class Program:
    """A running program, with its standard output and error in one file."""

    def __init__(self, command, environment):
        self._log = tempfile.NamedTemporaryFile()
        self.process = subprocess.Popen(command, env=environment, stdout=self._log, stderr=self._log)

    def output(self):
        with open(self._log.name, encoding="utf-8", errors="replace") as log:
            return log.read()

    def await_line(self, line):
        try:
            wait_for(f"the line {line!r}", lambda: line in self.output().splitlines())
        except AssertionError:
            print(self.output())
            raise


class Window:
    """Coordinates are from the corner of the window."""

    def __init__(self, desktop, identifier):
        self.desktop = desktop
        self.identifier = identifier
        lines = desktop.xdotool("getwindowgeometry", "--shell", identifier).split()
        geometry = dict(line.split("=") for line in lines)
        self.x, self.y, self.width, self.height = (int(geometry[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))

    def click(self, x, y, button=1):
        self.desktop.xdotool("mousemove", self.x + x, self.y + y, "click", button)

    def await_focus(self):
        wait_for("the keyboard focus",
                 lambda: self.desktop.xdotool("getwindowfocus", "-f").strip() == self.identifier)

    def pixel(self, x, y):
        return tuple(self.desktop.pixels(self.x + x, self.y + y, 1, 1)[0])

    def await_pixel(self, x, y, color):
        wait_for(f"{color} at {x}, {y}", lambda: self.pixel(x, y) == color)

    def area(self, x, y, width, height):
        """The rows of an area, read until the server isn't caught in the middle of painting it."""
        def read():
            return self.desktop.pixels(self.x + x, self.y + y, width, height)
        return wait_for("a steady picture", lambda: (rows := read()) == read() == read() and rows)


class Desktop:
    """A context manager, which ends the server and the programs that it started."""

    def __init__(self, width=1024, height=768, scale=1):
        self._folder = tempfile.TemporaryDirectory()
        server = subprocess.Popen(
            ["Xvfb", "-displayfd", "1", "-screen", "0", f"{width}x{height}x24", "-dpi", "96", "-noreset",
             "-nolisten", "tcp", "-nocursor", "-fbdir", self._folder.name],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self._processes = [server]
        self.environment = dict(
            os.environ, DISPLAY=":" + server.stdout.readline().strip(), QT_QPA_PLATFORM="xcb",
            QT_SCALE_FACTOR=str(scale), QOOS_SESSION=f"desktop{os.getpid()}", LC_ALL="C.UTF-8",
            HOME=self._folder.name, XDG_CONFIG_HOME=self._folder.name,
            # A bus that isn't there. Without any address, D-Bus starts a session bus from a fork
            # of the program, and under AddressSanitizer that child can block for good on the
            # allocator's lock, which another thread held at the fork.
            DBUS_SESSION_BUS_ADDRESS=f"unix:path={self._folder.name}/no-bus")
        with open(os.path.join(self._folder.name, "Xvfb_screen0"), "rb") as screen:
            self._screen = mmap.mmap(screen.fileno(), 0, prot=mmap.PROT_READ)
        header = struct.unpack_from(">20I", self._screen)
        header_size, self._row_size, colors = header[0], header[12], header[19]
        self._first_row = header_size + 12 * colors

    def __enter__(self):
        return self

    def __exit__(self, *_):
        for process in reversed(self._processes):
            process.terminate()
            process.wait()
        self._folder.cleanup()

    def start(self, *command):
        program = Program(command, self.environment)
        self._processes.append(program.process)
        return program

    def run(self, *command):
        return subprocess.run([str(word) for word in command], env=self.environment, encoding="utf-8",
                              capture_output=True, timeout=PATIENCE).stdout

    def xdotool(self, *arguments):
        return self.run("xdotool", *arguments)

    def keys(self, *names):
        self.xdotool("key", *names)

    def find_windows(self, title):
        return self.xdotool("search", "--onlyvisible", "--name", title).split()

    def await_window(self, title):
        """The window whose title matches a pattern, once it has the keyboard."""
        window = Window(self, wait_for(f"the window {title}", lambda: self.find_windows(title))[0])
        window.await_focus()
        return window

    def pixels(self, x, y, width, height):
        """Rows of red, green and blue bytes."""
        rows = []
        for row in range(y, y + height):
            start = self._first_row + row * self._row_size + 4 * x
            stored, rgb = self._screen[start:start + 4 * width], bytearray(3 * width)
            rgb[0::3], rgb[1::3], rgb[2::3] = stored[2::4], stored[1::4], stored[0::4]
            rows.append(bytes(rgb))
        return rows

    def save_png(self, path, x, y, width, height):
        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
        rows = b"".join(b"\0" + row for row in self.pixels(x, y, width, height))
        with open(path, "wb") as file:
            file.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                       + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))
