#!/usr/bin/env python3
"""A 256 MiB file copied over a NetBIOS session, each way, beside `cat FILE | nc` of the same
file over the same link. Started by bench/net_copy_bench.sh, which makes the two network
namespaces (joined by a veth pair) and passes their names and addresses; see there for how to
run it.

The server is kelpo /S=BAR /P=PW in namespace A (drive C: its directory SRV), the client a kelpo
in namespace B (drive C: its directory CLI), each in a pseudo-terminal of its own (80 x 25,
TERM=xterm-256color). A fresh client is started for every kelpo round and driven with the keys a
terminal sends: Shift-F5, Client Mode (Down, Enter), the session name BAR, the password PW; then
either Shift-F9 on pane 1 (the server's directory, holding only BIG.BIN) for "from the server",
or F6 and Shift-F9 on pane 2 (the client's directory, holding only UP.BIN) for "to the server";
the statistics column must read "Copies      1". The clock starts as F5 is written to the
client's terminal and stops when the copy is complete on disk: the target has appeared with all
of its bytes (polled every millisecond; the program puts a received file in place only once all
of it came). Then the client quits (Esc, y) and the server waits for the next logon.

The anchor: in the same namespaces, `nc -l PORT >TARGET` on the receiving side and
`cat FILE | nc -N ADDRESS PORT` on the sending side (netcat-openbsd); the clock starts as the
sender is started and stops, as for kelpo, when the target holds all the bytes.

Page cache: before every round of either kind the received copies of the last round are
removed, everything written so far is written back (sync), and the source file is read through
once (pre-read, so it is in the page cache for both). Neither side syncs its output: "on disk"
means in the file system, as nc leaves it. Every round's target is compared with its source
after the clock has stopped.

Rounds interleave: for each direction, a kelpo round then an nc round (the order of the pair
alternating from round to round), after one untimed warm-up of each. Printed per direction:
the median, min and max of each side's time and throughput, and kelpo / nc of the throughputs
(of the medians, and the range of the per-pair ratios)."""
import argparse
import filecmp
import os
import statistics
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kelpo_pty as kp  # noqa: E402

SIZE = 256 << 20
SHIFT_F5 = b"\x1b[15;2~"
NC_PORT = 5139


def make_file(path):
    if os.path.isfile(path) and os.path.getsize(path) == SIZE:
        return
    with open(path + ".part", "wb") as f:
        for _ in range(SIZE >> 20):
            f.write(os.urandom(1 << 20))
    os.rename(path + ".part", path)


def pre_read(path):
    with open(path, "rb") as f:
        while f.read(1 << 20):
            pass


def wait_complete(path, timeout):
    """Polls until path holds SIZE bytes; returns the moment it was seen so."""
    deadline = time.perf_counter() + timeout
    while True:
        try:
            if os.stat(path).st_size >= SIZE:
                return time.perf_counter()
        except FileNotFoundError:
            pass
        if time.perf_counter() > deadline:
            raise TimeoutError("%s never became complete" % path)
        time.sleep(0.001)


def remove(path):
    try:
        os.unlink(path)
    except FileNotFoundError:
        pass


def ns_argv(ns, argv):
    return ["/usr/sbin/ip" if os.path.exists("/usr/sbin/ip") else "/sbin/ip", "netns", "exec", ns] + argv


class Bench:
    def __init__(self, args):
        self.a, self.b = args.ns_a, args.ns_b
        self.addr_a, self.addr_b = args.addr_a, args.addr_b
        self.program = kp.program_path(args.build)
        self.root = args.scratch
        self.srv = os.path.join(self.root, "SRV")
        self.cli = os.path.join(self.root, "CLI")
        for d in (self.srv, self.cli):
            os.makedirs(d, exist_ok=True)
        self.down_src = os.path.join(self.srv, "BIG.BIN")  # from the server
        self.up_src = os.path.join(self.cli, "UP.BIN")     # to the server
        make_file(self.down_src)
        make_file(self.up_src)
        self.down_dst = os.path.join(self.cli, "BIG.BIN")
        self.up_dst = os.path.join(self.srv, "UP.BIN")
        self.nc_down_dst = os.path.join(self.cli, "NC.DAT")
        self.nc_up_dst = os.path.join(self.srv, "NC.DAT")
        self.server = None

    def env(self, drive_root, bind, bcast):
        e = kp.program_env("xterm-256color", drive_root)
        e["KELPO_NBT_BIND"] = bind
        e["KELPO_NBT_BCAST"] = bcast
        return e

    def bcast(self, addr):
        return addr.rsplit(".", 1)[0] + ".255"

    def start_server(self):
        self.server = kp.Program(ns_argv(self.a, [self.program, "/S=BAR", "/P=PW"]), self.srv,
                                 self.env(self.srv, self.addr_a, self.bcast(self.addr_a)))
        self.server.wait_text("Waiting for Client Logon", 30)

    def stop_server(self):
        s = self.server
        if s and not s.eof:
            try:
                s.send(kp.ESC)
                s.wait_text("NetBios End Server", 10)
                s.send(b"y")
                s._reader.join(10)
            except (TimeoutError, OSError):
                pass
            s.close()

    def prepare(self, source):
        for p in (self.down_dst, self.up_dst, self.nc_down_dst, self.nc_up_dst):
            remove(p)
        os.sync()
        pre_read(source)

    def kelpo_round(self, up):
        source, target = (self.up_src, self.up_dst) if up else (self.down_src, self.down_dst)
        self.prepare(source)
        # The server is back at its wait once the last client has gone.
        self.server.collect(0.3, 10, None)
        self.server.wait_text("Waiting for Client Logon", 30)
        c = kp.Program(ns_argv(self.b, [self.program]), self.cli,
                       self.env(self.cli, self.addr_b, self.bcast(self.addr_b)))
        try:
            c.wait(kp.main_screen_ready, 30, "the main screen")
            c.send(SHIFT_F5)
            c.wait_text("NetBios Mode", 10)
            c.send(kp.DOWN, kp.ENTER)
            c.wait_text("Session Name", 10)
            c.send(b"B", b"A", b"R", kp.ENTER)
            time.sleep(0.2)
            c.send(b"P", b"W", kp.ENTER)
            c.wait(lambda s: s.contains("Server = C:\\") and s.contains("BIG.BIN"), 30, "the server's pane")
            c.drain(0.2, 2)
            if up:
                c.send(kp.F6)
                c.wait(lambda s: s.line(6).startswith("\u2551\u25baPath 2") or s.contains("\u25baClient"), 10,
                       "pane 2 active")
                c.drain(0.1, 2)
            c.send(kp.SHIFT_F9)
            c.wait(lambda s: "Copies      1" in s.text(), 10, "one copy marked")
            c.drain(0.1, 2)
            start = time.perf_counter()
            c.send(kp.F5)
            end = wait_complete(target, 600)
            c.collect(0.3, 30)
        finally:
            c.quit()
        if not filecmp.cmp(source, target, shallow=False):
            sys.exit("kelpo's copy %s differs from %s" % (target, source))
        return end - start

    def nc_round(self, up):
        source, target = (self.up_src, self.nc_up_dst) if up else (self.down_src, self.nc_down_dst)
        send_ns, recv_ns, recv_addr = (self.b, self.a, self.addr_a) if up else (self.a, self.b, self.addr_b)
        self.prepare(source)
        with open(target, "wb") as out:
            receiver = subprocess.Popen(ns_argv(recv_ns, ["nc", "-l", str(NC_PORT)]), stdout=out,
                                        stdin=subprocess.DEVNULL)
        # Until the receiver listens.
        for _ in range(500):
            r = subprocess.run(ns_argv(recv_ns, ["ss", "-Hltn", "sport = :%d" % NC_PORT]), capture_output=True,
                               text=True)
            if r.stdout.strip():
                break
            time.sleep(0.01)
        start = time.perf_counter()
        sender = subprocess.Popen(ns_argv(send_ns, ["sh", "-c", 'cat "$0" | nc -N "$1" "$2"', source, recv_addr,
                                                    str(NC_PORT)]), stdin=subprocess.DEVNULL)
        try:
            end = wait_complete(target, 600)
        finally:
            sender.wait(30)
            receiver.wait(30)
        if not filecmp.cmp(source, target, shallow=False):
            sys.exit("nc's copy %s differs from %s" % (target, source))
        return end - start


def report(name, kelpo, nc):
    def line(who, times):
        m, lo, hi = statistics.median(times), min(times), max(times)
        mib = SIZE / (1 << 20)
        print("  %-5s median %7.3f s (%6.1f MiB/s)   min %7.3f s (%6.1f MiB/s)   max %7.3f s (%6.1f MiB/s)" %
              (who, m, mib / m, lo, mib / lo, hi, mib / hi))
    print("%s (%d rounds of 256 MiB)" % (name, len(kelpo)))
    line("kelpo", kelpo)
    line("nc", nc)
    ratios = [n / k for k, n in zip(kelpo, nc)]
    print("  kelpo / nc throughput = %.2f (per pair %.2f ... %.2f)" %
          (statistics.median(nc) / statistics.median(kelpo), min(ratios), max(ratios)))
    sys.stdout.flush()


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("build")
    ap.add_argument("--ns-a", required=True)
    ap.add_argument("--ns-b", required=True)
    ap.add_argument("--addr-a", required=True)
    ap.add_argument("--addr-b", required=True)
    ap.add_argument("--scratch", required=True)
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--only", default="down,up", help="down (from the server), up (to the server)")
    args = ap.parse_args()
    if args.rounds < 1:
        ap.error("--rounds must be at least 1")
    bench = Bench(args)
    bench.start_server()
    try:
        for direction in args.only.split(","):
            up = direction == "up"
            name = "to the server (client pane -> server pane)" if up else "from the server (server pane -> client pane)"
            bench.kelpo_round(up)
            bench.nc_round(up)
            kelpo, nc = [], []
            for r in range(args.rounds):
                pair = [("kelpo", bench.kelpo_round), ("nc", bench.nc_round)]
                if r % 2:
                    pair.reverse()
                for who, run in pair:
                    t = run(up)
                    (kelpo if who == "kelpo" else nc).append(t)
                    print("  round %d %-5s %.3f s" % (r + 1, who, t), file=sys.stderr)
            report(name, kelpo, nc)
    finally:
        bench.stop_server()
        for p in (bench.down_dst, bench.up_dst, bench.nc_down_dst, bench.nc_up_dst):
            remove(p)


if __name__ == "__main__":
    main()
