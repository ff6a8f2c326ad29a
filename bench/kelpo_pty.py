"""Shared pieces of the pseudo-terminal benchmarks (bench/pty_*.py): the real program started in
a pseudo-terminal of its own with a real TERM entry, keys written as a terminal sends them, every
byte it sends logged with the moment it was read, and a small terminal emulator that turns those
bytes into the 80 x 25 screen a user would see, so that a benchmark stops its clock on what the
screen shows and not on a string that may pass by earlier. The arrival times are taken by a
reader thread that does nothing else; they are right to about half a millisecond (the
interpreter's switch interval) however far the emulation lags behind.

Nothing here needs more than the Python 3 standard library."""
import codecs
import fcntl
import os
import pty
import re
import shutil
import signal
import statistics
import struct
import sys
import tempfile
import termios
import threading
import time

# The reader thread must get the interpreter soon after a chunk arrives, for its time.
sys.setswitchinterval(0.0005)

# Keys as xterm and tmux send them.
F5 = b"\x1b[15~"
F6 = b"\x1b[17~"
SHIFT_F9 = b"\x1b[20;2~"
DOWN = b"\x1b[B"
UP = b"\x1b[A"
PGDN = b"\x1b[6~"
CTRL_PGUP = b"\x1b[5;5~"
ENTER = b"\r"
ESC = b"\x1b"
CTRL_L = b"\x0c"

# The last line (row 24, inside the frame) of the main screen's key bar.
KEY_BAR_LAST_LINE = " F9=Tree F10=Drive \u2191F5=NetBios \u2191F6=Sort \u2191F7=UnMark \u2191F8=Del \u2191F9=Copy \u2191F10=Move "

# The DEC special graphics set, for a G0/G1 designated with ESC ( 0.
_DEC_GRAPHICS = dict(zip("`abcdefghijklmnopqrstuvwxyz{|}~",
                         "\u25c6\u2592\u2409\u240c\u240d\u240a\u00b0\u00b1\u2424\u240b\u2518\u2510\u250c\u2514"
                         "\u253c\u23ba\u23bb\u2500\u23bc\u23bd\u251c\u2524\u2534\u252c\u2502\u2264\u2265\u03c0"
                         "\u2260\u00a3\u00b7"))

_DEFAULT_ATTR = (None, None, frozenset())
_DEC_TABLE = str.maketrans(_DEC_GRAPHICS)

_TOKEN = re.compile(r"""
    (?P<text>[^\x00-\x1f\x7f]+)
  | \x1b\[(?P<csi>[0-?]*[ -/]*)(?P<final>[@-~])
  | \x1b[\]P_^X].*?(?:\x07|\x1b\\)
  | \x1b(?P<cs>[()*+])(?P<set>.)
  | \x1b[#% ].
  | \x1b(?P<esc>[^\[\]P_^X()*+#% ])
  | (?P<ctl>[\x00-\x1a\x1c-\x1f\x7f])
""", re.S | re.X)

_SGR_FLAGS = {1: "bold", 2: "dim", 3: "italic", 4: "underline", 5: "blink", 7: "reverse", 8: "invisible"}
_SGR_OFF = {22: ("bold", "dim"), 23: ("italic",), 24: ("underline",), 25: ("blink",), 27: ("reverse",),
            28: ("invisible",)}


class Screen:
    """A VT100/xterm screen: enough of xterm's and tmux's control functions for what curses
    sends (cursor addressing, erasing, scrolling regions, insert/delete, REP, SGR, the
    alternate screen, character sets). Each cell has a character and an attribute
    (fg, bg, flags). Checked against tmux on the program's own output (the same bytes give the
    same screen at every point of a copy run)."""

    def __init__(self, rows=25, cols=80):
        self.rows, self.cols = rows, cols
        self._decoder = codecs.getincrementaldecoder("utf-8")("replace")
        self.reset()

    def reset(self):
        self.chars = [[" "] * self.cols for _ in range(self.rows)]
        self.attrs = [[_DEFAULT_ATTR] * self.cols for _ in range(self.rows)]
        self.row = self.col = 0
        self.top, self.bottom = 0, self.rows - 1
        self.fg = self.bg = None
        self.flags = frozenset()
        self.attr = _DEFAULT_ATTR
        self.wrap_pending = False
        self.autowrap = True
        self.insert_mode = False
        self.cursor_visible = True
        self.charsets = ["B", "0"]
        self.shift = 0
        self.saved = None
        self.last_char = " "
        self._pending = ""

    def resize(self, rows, cols):
        chars = [[" "] * cols for _ in range(rows)]
        attrs = [[_DEFAULT_ATTR] * cols for _ in range(rows)]
        for r in range(min(rows, self.rows)):
            n = min(cols, self.cols)
            chars[r][:n] = self.chars[r][:n]
            attrs[r][:n] = self.attrs[r][:n]
        self.chars, self.attrs, self.rows, self.cols = chars, attrs, rows, cols
        self.top, self.bottom = 0, rows - 1
        self.row, self.col = min(self.row, rows - 1), min(self.col, cols - 1)
        self.wrap_pending = False

    # --- what a benchmark looks at

    def line(self, row):
        """Row `row` (1-based) as text."""
        return "".join(self.chars[row - 1])

    def text(self):
        return "\n".join(self.line(r) for r in range(1, self.rows + 1))

    def contains(self, s):
        return any(s in "".join(chars) for chars in self.chars)

    def attr_at(self, row, col):
        return self.attrs[row - 1][col - 1]

    def find(self, row, s):
        """1-based column of `s` in row `row`, or 0."""
        return self.line(row).find(s) + 1

    def spoil(self, ch="#"):
        """Every cell shows `ch` (to see whether what comes next repaints them all); returns what
        was there, for `restore`."""
        old = [list(r) for r in self.chars]
        self.chars = [[ch] * self.cols for _ in range(self.rows)]
        return old

    def restore(self, chars):
        self.chars = chars

    # --- feeding

    def feed(self, data):
        text = self._pending + self._decoder.decode(data)
        self._pending = ""
        pos, end = 0, len(text)
        match = _TOKEN.match
        while pos < end:
            m = match(text, pos)
            if m is None:
                # An escape sequence cut off at the end of this chunk waits for the next one.
                if end - pos < 4096:
                    self._pending = text[pos:]
                    return
                pos += 1  # not a sequence at all: the ESC is dropped
                continue
            pos = m.end()
            kind = m.lastgroup
            if kind == "text":
                self._text(m.group("text"))
            elif kind == "final":
                self._csi(m.group("csi"), m.group("final"))
            elif kind == "ctl":
                self._control(m.group("ctl"))
            elif kind == "set":
                self.charsets[0 if m.group("cs") == "(" else 1] = m.group("set")
            elif kind == "esc":
                self._escape(m.group("esc"))

    def _set_attr(self):
        self.attr = (self.fg, self.bg, self.flags)

    def _blank_attr(self):
        # Erasing fills with the current background (xterm and tmux both have bce).
        return (None, self.bg, frozenset()) if self.bg is not None else _DEFAULT_ATTR

    def _text(self, s):
        if self.charsets[self.shift] == "0":
            s = s.translate(_DEC_TABLE)
        attr, cols = self.attr, self.cols
        while s:
            if self.wrap_pending:
                if self.autowrap:
                    self.col = 0
                    self._linefeed()
                else:
                    s = s[-1:]
            chars, attrs = self.chars[self.row], self.attrs[self.row]
            c = self.col
            part = s[:cols - c]
            s = s[len(part):]
            n = len(part)
            if self.insert_mode:
                chars[c:c] = list(part)
                attrs[c:c] = [attr] * n
                del chars[cols:], attrs[cols:]
            else:
                chars[c:c + n] = part
                attrs[c:c + n] = [attr] * n
            self.last_char = part[-1]
            if c + n >= cols:
                self.col = cols - 1
                self.wrap_pending = True
            else:
                self.col = c + n
                self.wrap_pending = False

    def _control(self, ch):
        if ch == "\r":
            self.col = 0
            self.wrap_pending = False
        elif ch in "\n\x0b\x0c":
            self._linefeed()
        elif ch == "\b":
            if self.col > 0:
                self.col -= 1
            self.wrap_pending = False
        elif ch == "\t":
            self.col = min(self.cols - 1, (self.col // 8 + 1) * 8)
            self.wrap_pending = False
        elif ch == "\x0e":
            self.shift = 1
        elif ch == "\x0f":
            self.shift = 0

    def _save(self):
        self.saved = (self.row, self.col, self.fg, self.bg, self.flags, list(self.charsets), self.shift)

    def _restore(self):
        if self.saved:
            self.row, self.col, self.fg, self.bg, self.flags, cs, self.shift = self.saved
            self.charsets = list(cs)
            self._set_attr()
        self.wrap_pending = False

    def _escape(self, ch):
        if ch == "7":
            self._save()
        elif ch == "8":
            self._restore()
        elif ch == "D":
            self._linefeed()
        elif ch == "E":
            self.col = 0
            self._linefeed()
        elif ch == "M":
            self.wrap_pending = False
            if self.row == self.top:
                self._scroll_down(1, self.top)
            elif self.row > 0:
                self.row -= 1
        elif ch == "c":
            self.reset()

    def _linefeed(self):
        self.wrap_pending = False
        if self.row == self.bottom:
            self._scroll_up(1, self.top)
        elif self.row < self.rows - 1:
            self.row += 1

    def _scroll_up(self, n, top):
        blank = self._blank_attr()
        for _ in range(n):
            del self.chars[top], self.attrs[top]
            self.chars.insert(self.bottom, [" "] * self.cols)
            self.attrs.insert(self.bottom, [blank] * self.cols)

    def _scroll_down(self, n, top):
        blank = self._blank_attr()
        for _ in range(n):
            del self.chars[self.bottom], self.attrs[self.bottom]
            self.chars.insert(top, [" "] * self.cols)
            self.attrs.insert(top, [blank] * self.cols)

    def _erase(self, row, start, stop):
        stop = min(stop, self.cols)
        if start < stop:
            self.chars[row][start:stop] = [" "] * (stop - start)
            self.attrs[row][start:stop] = [self._blank_attr()] * (stop - start)

    def _csi(self, seq, final):
        private = ""
        if seq and seq[0] in "?>=<":
            private, seq = seq[0], seq[1:]
        seq = seq.rstrip(" !\"#$%&'()*+,-./")
        params = [int(p) if p.isdigit() else 0 for p in (q.split(":")[0] for q in seq.split(";"))] if seq else []

        def arg(i, default=1):
            v = params[i] if i < len(params) else 0
            return v if v else default

        if private:
            if final in "hl":
                on = final == "h"
                for p in params:
                    if p == 25:
                        self.cursor_visible = on
                    elif p == 7:
                        self.autowrap = on
                    elif p in (47, 1047, 1049):
                        if p == 1049 and on:
                            self._save()
                        for r in range(self.rows):
                            self._erase(r, 0, self.cols)
            return
        if final == "m":
            self._sgr(params or [0])
            return
        if final in "HfABCDEFGd`ae":
            self.wrap_pending = False
        if final in "Hf":
            self.row = min(self.rows - 1, arg(0) - 1)
            self.col = min(self.cols - 1, arg(1) - 1)
        elif final == "A":
            self.row = max(self.top if self.row >= self.top else 0, self.row - arg(0))
        elif final in "Be":
            self.row = min(self.bottom if self.row <= self.bottom else self.rows - 1, self.row + arg(0))
        elif final in "Ca":
            self.col = min(self.cols - 1, self.col + arg(0))
        elif final == "D":
            self.col = max(0, self.col - arg(0))
        elif final == "E":
            self.row = min(self.rows - 1, self.row + arg(0))
            self.col = 0
        elif final == "F":
            self.row = max(0, self.row - arg(0))
            self.col = 0
        elif final in "G`":
            self.col = min(self.cols - 1, arg(0) - 1)
        elif final == "d":
            self.row = min(self.rows - 1, arg(0) - 1)
        elif final == "J":
            mode = params[0] if params else 0
            if mode == 0:
                self._erase(self.row, self.col, self.cols)
                for r in range(self.row + 1, self.rows):
                    self._erase(r, 0, self.cols)
            elif mode == 1:
                for r in range(self.row):
                    self._erase(r, 0, self.cols)
                self._erase(self.row, 0, self.col + 1)
            else:
                for r in range(self.rows):
                    self._erase(r, 0, self.cols)
        elif final == "K":
            mode = params[0] if params else 0
            if mode == 0:
                self._erase(self.row, self.col, self.cols)
            elif mode == 1:
                self._erase(self.row, 0, self.col + 1)
            else:
                self._erase(self.row, 0, self.cols)
        elif final == "X":
            self._erase(self.row, self.col, self.col + arg(0))
        elif final == "@":
            n = min(arg(0), self.cols - self.col)
            chars, attrs = self.chars[self.row], self.attrs[self.row]
            chars[self.col:self.col] = [" "] * n
            attrs[self.col:self.col] = [self._blank_attr()] * n
            del chars[self.cols:], attrs[self.cols:]
        elif final == "P":
            n = min(arg(0), self.cols - self.col)
            chars, attrs = self.chars[self.row], self.attrs[self.row]
            del chars[self.col:self.col + n], attrs[self.col:self.col + n]
            chars.extend([" "] * n)
            attrs.extend([self._blank_attr()] * n)
        elif final in "LM":
            if self.top <= self.row <= self.bottom:
                n = min(arg(0), self.bottom - self.row + 1)
                if final == "L":
                    self._scroll_down(n, self.row)
                else:
                    self._scroll_up(n, self.row)
                self.col = 0
        elif final == "S":
            self._scroll_up(arg(0), self.top)
        elif final == "T" and len(params) <= 1:
            self._scroll_down(arg(0), self.top)
        elif final == "b":
            self._text(self.last_char * arg(0))
        elif final == "r":
            top, bottom = arg(0) - 1, arg(1, self.rows) - 1
            if top < bottom <= self.rows - 1:
                self.top, self.bottom = top, bottom
            self.row = self.col = 0
            self.wrap_pending = False
        elif final in "hl":
            if 4 in params:
                self.insert_mode = final == "h"
        elif final == "s" and not params:
            self._save()
        elif final == "u":
            self._restore()

    def _sgr(self, params):
        flags = set(self.flags)
        i = 0
        while i < len(params):
            p = params[i]
            if p == 0:
                self.fg = self.bg = None
                flags = set()
            elif p in _SGR_FLAGS:
                flags.add(_SGR_FLAGS[p])
            elif p in _SGR_OFF:
                flags.difference_update(_SGR_OFF[p])
            elif 30 <= p <= 37:
                self.fg = p - 30
            elif 90 <= p <= 97:
                self.fg = p - 90 + 8
            elif p == 39:
                self.fg = None
            elif 40 <= p <= 47:
                self.bg = p - 40
            elif 100 <= p <= 107:
                self.bg = p - 100 + 8
            elif p == 49:
                self.bg = None
            elif p in (38, 48):
                value = None
                if i + 2 < len(params) and params[i + 1] == 5:
                    value = params[i + 2]
                    i += 2
                elif i + 4 < len(params) and params[i + 1] == 2:
                    value = tuple(params[i + 2:i + 5])
                    i += 4
                if p == 38:
                    self.fg = value
                else:
                    self.bg = value
            i += 1
        self.flags = frozenset(flags)
        self._set_attr()


class Program:
    """The program in a pseudo-terminal of its own. A reader thread does nothing but read the
    terminal and keep each chunk as (arrival time, bytes) in `log`, so that the times stay right
    however far the screen emulation lags behind; `screen` shows the chunks taken so far by
    `wait` and `collect`."""

    def __init__(self, argv, cwd, env, rows=25, cols=80):
        self.rows, self.cols = rows, cols
        self.log = []
        self.screen = Screen(rows, cols)
        self.eof = False
        self.status = None
        self._fed = 0
        self._cond = threading.Condition()
        self.started = time.perf_counter()
        pid, fd = pty.fork()
        if pid == 0:
            try:
                fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))
                os.chdir(cwd)
                os.execve(argv[0], argv, env)
            finally:
                os._exit(127)
        self.pid, self.fd = pid, fd
        self._reader = threading.Thread(target=self._read_loop, daemon=True)
        self._reader.start()

    def _read_loop(self):
        while True:
            try:
                data = os.read(self.fd, 1 << 16)
            except OSError:
                data = b""
            t = time.perf_counter()
            with self._cond:
                if not data:
                    self.eof = True
                else:
                    self.log.append((t, data))
                self._cond.notify_all()
            if not data:
                return

    def _next(self, timeout):
        """The next chunk not yet taken, waiting up to `timeout`; None if none came."""
        with self._cond:
            if self._fed >= len(self.log) and not self.eof and timeout > 0:
                self._cond.wait(timeout)
            if self._fed < len(self.log):
                chunk = self.log[self._fed]
                self._fed += 1
                return chunk
            return None

    def send(self, *keys):
        """Each key is written on its own, as a terminal sends a key press."""
        for k in keys:
            os.write(self.fd, k)

    def wait(self, predicate, timeout=30.0, what="the screen"):
        """Takes chunks until predicate(screen) holds after one; returns that chunk's arrival
        time (or now, when it already holds)."""
        if predicate(self.screen):
            return time.perf_counter()
        deadline = time.perf_counter() + timeout
        while True:
            left = deadline - time.perf_counter()
            if left <= 0 or (self.eof and self._fed >= len(self.log)):
                raise TimeoutError("%s never showed up; the screen:\n%s" % (what, self.screen.text()))
            chunk = self._next(left)
            if chunk:
                self.screen.feed(chunk[1])
                if predicate(self.screen):
                    return chunk[0]

    def wait_text(self, text, timeout=30.0):
        return self.wait(lambda s: s.contains(text), timeout, repr(text))

    def collect(self, quiet, timeout, stop=None):
        """Takes chunks until none has arrived for `quiet` seconds (or `timeout` has passed);
        with `stop`, the quiet only counts once stop(bytes taken by this call) holds. Returns
        the chunks taken."""
        first = self._fed
        start = time.perf_counter()
        deadline = start + timeout
        seen = b""
        armed = stop is None
        while True:
            now = time.perf_counter()
            if armed:
                last = self.log[self._fed - 1][0] if self._fed > first else start
                wait_for = min(quiet - (now - last), deadline - now)
            else:
                wait_for = deadline - now
            chunk = self._next(max(wait_for, 0.0))
            if chunk is None:
                if wait_for <= 0 or self.eof:
                    break
                continue
            self.screen.feed(chunk[1])
            if not armed:
                seen += chunk[1]
                armed = stop(seen)
        with self._cond:
            return self.log[first:self._fed]

    def read_to_end(self, timeout):
        """Takes everything up to the end of output (the program has ended and all it sent has
        been read); returns the arrival time of the last chunk. The screen is not fed."""
        self._reader.join(timeout)
        if self._reader.is_alive():
            raise TimeoutError("no end of output")
        self._fed = len(self.log)
        return self.log[-1][0] if self.log else time.perf_counter()

    def drain(self, quiet=0.05, timeout=2.0):
        return self.collect(quiet, timeout)

    def quit(self, timeout=10.0):
        """Esc, the quit question, y; then waits for the end."""
        if not self.eof:
            try:
                self.send(ESC)
                self.wait_text("Quit Kelpo session?", timeout)
                self.send(b"y")
                self._reader.join(timeout)
            except (TimeoutError, OSError):
                pass
        self.close()

    def close(self):
        if self.status is None:
            for _ in range(100):
                pid, status = os.waitpid(self.pid, os.WNOHANG)
                if pid:
                    self.status = status
                    break
                time.sleep(0.02)
            else:
                os.kill(self.pid, signal.SIGKILL)
                self.status = os.waitpid(self.pid, 0)[1]
        self._reader.join(2)
        try:
            os.close(self.fd)
        except OSError:
            pass

    def cpu_seconds(self):
        """utime + stime of the program so far, from /proc/PID/stat."""
        with open("/proc/%d/stat" % self.pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def cpu_ns(self):
        """CPU time of the program so far in nanoseconds, from /proc/PID/schedstat (finer than
        the clock ticks of /proc/PID/stat), or None."""
        try:
            with open("/proc/%d/schedstat" % self.pid) as f:
                return int(f.read().split()[0])
        except (OSError, ValueError, IndexError):
            return None


def replay(chunks, predicate, screen=None):
    """Feeds the chunks to a fresh screen (or `screen`) one by one; returns (index, time) of the
    first chunk after which predicate(screen) holds, or None."""
    screen = screen or Screen()
    for i, (t, data) in enumerate(chunks):
        screen.feed(data)
        if predicate(screen):
            return i, t
    return None


def program_env(term, drive_root):
    """The program's whole environment: a terminal, a UTF-8 locale and its drive map."""
    return {
        "TERM": term,
        "LANG": "C.UTF-8",
        "KELPO_DRIVES": "C=" + drive_root,
        "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
        "HOME": os.environ.get("HOME", "/"),
    }


def program_path(build_dir):
    path = os.path.abspath(os.path.join(build_dir, "kelpo"))
    if not os.access(path, os.X_OK):
        sys.exit("no program at %s (build it first)" % path)
    return path


def main_screen_ready(screen):
    """The main screen is complete: the key bar's last line (row 24) is there in full."""
    return screen.line(24)[1:79] == KEY_BAR_LAST_LINE


def key_bar_plain(screen):
    """The key bar shows no key picked out (F5 is drawn as F4 is): the F5 run's legend is gone."""
    row = 23
    c4, c5 = screen.find(row, "F4=Menu"), screen.find(row, "F5=Do Marks")
    return c4 > 0 and c5 > 0 and screen.attr_at(row, c4) == screen.attr_at(row, c5)


def scratch_dir(given, prefix):
    """The given directory (kept), or a new one under /var/tmp removed at exit."""
    if given:
        os.makedirs(given, exist_ok=True)
        return os.path.abspath(given), False
    return tempfile.mkdtemp(prefix=prefix, dir="/var/tmp"), True


def remove_tree(path):
    shutil.rmtree(path, ignore_errors=True)


def summary(values):
    return statistics.median(values), min(values), max(values)


def fmt_ms(seconds):
    return "%.1f ms" % (seconds * 1000) if seconds < 10 else "%.2f s" % seconds


def report_times(name, program_times, anchor_times, anchor_name):
    """One figure: the program's and the anchor's median, min and max, and anchor / program (of
    the medians, and the range of the per-round ratios)."""
    pm, pmin, pmax = summary(program_times)
    am, amin, amax = summary(anchor_times)
    ratios = [a / p for a, p in zip(anchor_times, program_times) if p > 0]
    print("%s (%d rounds)" % (name, len(program_times)))
    print("  kelpo   median %10s   min %10s   max %10s" % (fmt_ms(pm), fmt_ms(pmin), fmt_ms(pmax)))
    print("  %-7s median %10s   min %10s   max %10s" % (anchor_name[:7], fmt_ms(am), fmt_ms(amin), fmt_ms(amax)))
    print("  ratio %s / kelpo = %.2f (per round %.2f ... %.2f)%s" % (
        anchor_name, am / pm if pm else float("nan"), min(ratios), max(ratios),
        "" if am / pm >= 1 else "   (kelpo is slower)"))
    sys.stdout.flush()


def file_census(path, recursive=False):
    """(number of regular files, their total size) below path."""
    count = total = 0
    stack = [path]
    while stack:
        d = stack.pop()
        try:
            with os.scandir(d) as it:
                for e in it:
                    if e.is_dir(follow_symlinks=False):
                        if recursive:
                            stack.append(e.path)
                    elif e.is_file(follow_symlinks=False):
                        count += 1
                        total += e.stat(follow_symlinks=False).st_size
        except FileNotFoundError:
            pass
    return count, total
