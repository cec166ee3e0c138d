#!/usr/bin/python3
"""ravlin side by side with what a user would run instead, as whole processes.

For each Dock size it writes a binary Dock file in the likeness of real ones
(600-byte "book" bookmark data in every file and folder tile, spacers, the
usual dozen top-level keys) with plistlib, then times every run on a fresh
copy of that file, as an unprivileged user with HOME at a sandbox: ravlin's
edits and readings, a plistlib script doing the same remove, and the floor
(the durable atomic write alone). With --static-build, a few of ravlin's rows
again with the build that links ICU in (RAVLIN_STATIC_ICU). It prints medians,
peak memory and the ratio to the floor as a Markdown table, then the targets
with the figures that decide them. Run it through scripts/bench.sh, which
builds what it needs.

As root, the runs take an account made for the run and removed at its end.
"""
import argparse
import datetime
import json
import os
import platform
import plistlib
import pwd
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

BENCH_USER_PREFIX = "ravlin-bench"
# As scripts/accounts.sh writes it, so that either removes an account that a
# killed run left.
ACCOUNT_COMMENT = "ravlin scratch account of process"
LABELS = ["Editor", "\u65e5\u672c\u8a9e\u30a8\u30c7\u30a3\u30bf", "Caf\u00e9", "Sys\u00adtem Preferences",
          "Termin\u00e1l"]
FILE_TYPES = [41, 1, 169, 2, 18, 32]


def is_spacer(i):
    return i % 17 == 16


def is_folder(i):
    return i % 5 == 3


def tile_path(i):
    return "/Applications/App %d%s" % (i, "" if is_folder(i) else ".app")


def make_tile(i):
    if is_spacer(i):
        return {"tile-data": {"file-label": ""},
                "tile-type": "spacer-tile" if i % 2 == 0 else "small-spacer-tile"}
    folder = is_folder(i)
    host = "localhost" if i % 23 == 7 else ""
    url = "file://%s%s/" % (host, tile_path(i).replace(" ", "%20"))
    data = {
        "file-label": "%s %d" % (LABELS[i % 5], i),
        "file-data": {"_CFURLString": url, "_CFURLStringType": 15},
        "file-type": 2 if folder else FILE_TYPES[i % 6],
        "file-mod-date": 3600000000 + i,
        "parent-mod-date": 70000 + i if i % 3 == 0 else 3700000000 + i,
        # Bookmark data differs from tile to tile, as real bookmarks do.
        "book": b"book" + random.Random(i).randbytes(596),
    }
    if folder:
        data.update({"arrangement": 1, "displayas": 0, "showas": 3, "preferreditemsize": -1})
    else:
        data.update({"bundle-identifier": "com.example.app%d" % i, "dock-extra": i % 7 == 0,
                     "is-beta": False})
    return {"GUID": 4294967295 - (i * 7919) % 4294967296, "tile-data": data,
            "tile-type": "directory-tile" if folder else "file-tile"}


def make_dock(tiles):
    apps = [make_tile(i) for i in range(tiles) if not is_folder(i)]
    others = [make_tile(i) for i in range(tiles) if is_folder(i)]
    return {"version": 1, "mod-count": 123456, "tilesize": 48.0, "largesize": 74.6875,
            "persistent-apps": apps, "persistent-others": others, "recent-apps": [],
            "autohide": True, "orientation": "bottom", "last-messagetrace-stamp": 693334523.30891,
            "lastShowIndicatorTime": datetime.datetime(2022, 12, 22, 16, 55, 23),
            "loc": "ja_JP:JP", "trash-full": False}


def layout_of(tiles):
    """A layout for apply that the Dock already matches."""
    def entry(i):
        if is_spacer(i):
            return {"spacer": "normal" if i % 2 == 0 else "small"}
        return tile_path(i) if not is_folder(i) else {"path": tile_path(i)}
    return {"apps": [entry(i) for i in range(tiles) if not is_folder(i)],
            "others": [entry(i) for i in range(tiles) if is_folder(i)]}


def target_tile(tiles):
    """An application tile in the middle of the Dock, the one every remove removes."""
    i = tiles // 2
    while i % 5 != 0 or is_spacer(i):
        i += 1
    return i


def section_lengths(data):
    dock = plistlib.loads(data)
    return len(dock["persistent-apps"]), len(dock["persistent-others"])


class Case:
    def __init__(self, key, title, argv, check, counts_as_remove=False):
        self.key, self.title, self.argv, self.check = key, title, argv, check
        self.counts_as_remove = counts_as_remove


def removed_one(before, after, out):
    a, o = section_lengths(before)
    b = section_lengths(after)
    return None if b == (a - 1, o) else "sections %s after, %s before" % (b, (a, o))


def added_one(before, after, out):
    a, o = section_lengths(before)
    dock = plistlib.loads(after)
    b = (len(dock["persistent-apps"]), len(dock["persistent-others"]))
    if b != (a, o + 1) or dock["persistent-others"][-1]["tile-data"]["file-label"] != "Added":
        return "sections %s after, %s before" % (b, (a, o))
    return None


def listed_all(before, after, out):
    a, o = section_lengths(before)
    lines = out.count(b"\n")
    return None if lines == a + o else "%d lines for %d tiles" % (lines, a + o)


def exported_all(before, after, out):
    a, o = section_lengths(before)
    layout = json.loads(out)
    got = (len(layout["apps"]), len(layout["others"]))
    return None if got == (a, o) else "%s entries for %s tiles" % (got, (a, o))


def relabelled(label):
    def check(before, after, out):
        labels = [t["tile-data"].get("file-label") for t in plistlib.loads(after)["persistent-apps"]]
        if "Renamed" not in labels or label in labels:
            return "the label was not set"
        return None
    return check


def unchanged(before, after, out):
    return None if before == after else "the file changed"


def same_copy(before, after, out):
    return None if before == after else "the bytes differ"


def cases_for(bin_dir, home, tiles, layout_file, static):
    i = target_tile(tiles)
    label = "%s %d" % (LABELS[i % 5], i)
    ravlin = os.path.join(bin_dir, "ravlin")
    linked = os.path.join(bin_dir, "ravlin-static-icu")
    prefs = os.path.join(home, "Library/Preferences/com.apple.dock.plist")
    static_cases = [
        Case("label-static", "`ravlin remove -no-kill` by label, ICU linked in",
             [linked, "remove", "-no-kill", label], removed_one),
        Case("regex-static", "`ravlin remove -no-kill -regex`, ICU linked in",
             [linked, "remove", "-no-kill", "-regex", "^%s$" % label], removed_one),
        Case("list-static", "`ravlin list`, ICU linked in", [linked, "list"], listed_all),
    ] if static else []
    return [
        Case("floor", "floor: read, write a temporary file, fsync, rename, fsync the folder",
             [os.path.join(bin_dir, "atomic_write_floor"), prefs], same_copy),
        Case("label", "`ravlin remove -no-kill` by label", [ravlin, "remove", "-no-kill", label],
             removed_one, True),
        Case("path", "`ravlin remove -no-kill` by path", [ravlin, "remove", "-no-kill", tile_path(i)],
             removed_one, True),
        Case("regex", "`ravlin remove -no-kill -regex`", [ravlin, "remove", "-no-kill", "-regex",
                                                          "^%s$" % label], removed_one, True),
        Case("bundle", "`ravlin remove -no-kill -bundle-identifier`",
             [ravlin, "remove", "-no-kill", "-bundle-identifier", "com.example.app%d" % i], removed_one, True),
        Case("add", "`ravlin add -no-kill` of a folder",
             [ravlin, "add", "-no-kill", os.path.join(home, "Documents/Added")], added_one),
        Case("list", "`ravlin list`", [ravlin, "list"], listed_all),
        Case("export", "`ravlin export`", [ravlin, "export"], exported_all),
        Case("set", "`ravlin set -no-kill -label` of one tile", [ravlin, "set", "-no-kill", "-label", "Renamed", label],
             relabelled(label)),
        Case("set-same", "`ravlin set -no-kill -label` to the label it has",
             [ravlin, "set", "-no-kill", "-label", label, label], unchanged),
        Case("apply", "`ravlin apply -no-kill` of a layout that matches",
             [ravlin, "apply", "-no-kill", layout_file], unchanged),
    ] + static_cases + [
        Case("python", "Python `plistlib` script, the same remove by label",
             ["/usr/bin/python3", os.path.join(bin_dir, "plistlib_remove.py"), label], removed_one),
    ]


def start_time(pid):
    """The start time of a process in clock ticks since boot; None when there is none."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            stat = f.read()
    except OSError:
        return None
    return stat[stat.rindex(")") + 2:].split()[19]


def account_tool(argv, retry_busy=False):
    """useradd or userdel, again while another holds the lock on the account
    files (status 1 or 10) or, for userdel, while a process of the account
    ends (8)."""
    for _ in range(100):
        r = subprocess.run(argv, capture_output=True, text=True)
        if r.returncode == 0 or r.returncode not in ((1, 10, 8) if retry_busy else (1, 10)):
            break
        time.sleep(0.05)
    return r


def remove_account(name):
    try:
        pwd.getpwnam(name)
    except KeyError:
        return
    r = account_tool(["userdel", name], retry_busy=True)
    if r.returncode != 0:
        print("cannot remove the account %s: %s" % (name, r.stderr.strip()), file=sys.stderr)


def make_account():
    for entry in pwd.getpwall():
        fields = entry.pw_gecos[len(ACCOUNT_COMMENT) + 1:].split()
        if (entry.pw_name.startswith("ravlin-") and entry.pw_gecos.startswith(ACCOUNT_COMMENT + " ")
                and len(fields) == 4 and fields[0].isdigit() and start_time(int(fields[0])) != fields[3]):
            remove_account(entry.pw_name)
    name, n = "%s-%d" % (BENCH_USER_PREFIX, os.getpid()), 1
    while name in (e.pw_name for e in pwd.getpwall()):
        name, n = "%s-%d-%d" % (BENCH_USER_PREFIX, os.getpid(), n), n + 1
    comment = "%s %d started at %s" % (ACCOUNT_COMMENT, os.getpid(), start_time(os.getpid()))
    r = account_tool(["useradd", "--system", "--no-create-home", "--home-dir", "/nonexistent",
                      "--shell", "/usr/sbin/nologin", "--comment", comment, name])
    if r.returncode != 0:
        sys.exit("cannot make the account %s: %s" % (name, r.stderr.strip()))
    return name


class Runner:
    def __init__(self, measure, user):
        self.measure = measure
        self.ids = None
        if user:
            entry = pwd.getpwnam(user)
            self.ids = (entry.pw_uid, entry.pw_gid)

    def hand_over(self, path):
        if self.ids:
            os.chown(path, *self.ids)

    def env(self, home):
        return {"HOME": home, "PATH": "/usr/bin:/bin"}

    def run(self, argv, home):
        """One run, not timed: status, standard output, standard error."""
        kwargs = {}
        if self.ids:
            kwargs = {"user": self.ids[0], "group": self.ids[1], "extra_groups": []}
        r = subprocess.run(argv, env=self.env(home), stdin=subprocess.DEVNULL, capture_output=True, **kwargs)
        return r.returncode, r.stdout, r.stderr

    def timed(self, argv, home):
        """One timed run: (seconds, peak bytes, status)."""
        prefix = [self.measure] + (["-user", str(self.ids[0]), str(self.ids[1])] if self.ids else [])
        r = subprocess.run(prefix + argv, env=self.env(home), stdin=subprocess.DEVNULL, capture_output=True)
        micros, kib, status = (int(x) for x in r.stdout.split())
        return micros / 1e6, kib * 1024, status


class Size:
    def __init__(self, tiles, work, runner):
        self.tiles = tiles
        self.runner = runner
        self.home = os.path.join(work, "home-%d" % tiles)
        self.prefs = os.path.join(self.home, "Library/Preferences/com.apple.dock.plist")
        for folder in ("Library", "Library/Preferences", "Documents", "Documents/Added"):
            os.makedirs(os.path.join(self.home, folder), mode=0o700, exist_ok=True)
        self.layout = os.path.join(work, "layout-%d.json" % tiles)
        with open(self.layout, "w") as f:
            json.dump(layout_of(tiles), f)
        os.chmod(self.layout, 0o644)
        self.original = plistlib.dumps(make_dock(tiles), fmt=plistlib.FMT_BINARY, sort_keys=False)
        for root, dirs, files in os.walk(self.home):
            for name in dirs + files:
                runner.hand_over(os.path.join(root, name))
        runner.hand_over(self.home)
        self.fresh()

    def fresh(self):
        """A fresh copy of the Dock file, on the disk before the run starts."""
        folder = os.path.dirname(self.prefs)
        for name in os.listdir(folder):
            if name != "com.apple.dock.plist.lock":
                os.unlink(os.path.join(folder, name))
        fd = os.open(self.prefs, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
        os.write(fd, self.original)
        os.fsync(fd)
        os.close(fd)
        self.runner.hand_over(self.prefs)

    def current(self):
        with open(self.prefs, "rb") as f:
            return f.read()


RESTART_TILES = 30
RESTART_DELAY_MS = 80


class Restarts:
    """ravlin's changes with the Dock stand-in running under its relauncher,
    which starts a new Dock RESTART_DELAY_MS after the old one ends, as the
    system does: the whole process of a change, the Dock's restart included,
    beside the relaunch alone (from the quit event to the new Dock's start)."""

    def __init__(self, build, bin_dir, work, runner):
        self.runner = runner
        self.home = os.path.join(work, "home-restart")
        os.makedirs(os.path.join(self.home, "Dock.app/Contents/MacOS"))
        for name in ("dock_standin", "dock_relauncher"):
            shutil.copy(os.path.join(build, "tests/fixtures", name), bin_dir)
            os.chmod(os.path.join(bin_dir, name), 0o755)
        self.dock = os.path.join(self.home, "Dock.app/Contents/MacOS/Dock")
        shutil.copy(os.path.join(bin_dir, "dock_standin"), self.dock)
        os.chmod(self.dock, 0o755)
        with open(os.path.join(self.home, "Dock.app/Contents/Info.plist"), "wb") as f:
            plistlib.dump({"CFBundleIdentifier": "com.apple.dock", "CFBundleSignature": "dock"}, f)
        self.record = os.path.join(self.home, "dock-standin.log")
        layout = layout_of(RESTART_TILES)
        layout["apps"][0] = {"path": tile_path(0), "label": "Renamed"}
        self.layout = os.path.join(work, "layout-restart.json")
        with open(self.layout, "w") as f:
            json.dump(layout, f)
        os.chmod(self.layout, 0o644)
        for folder in ("Library", "Library/Preferences", "Documents", "Documents/Added"):
            os.makedirs(os.path.join(self.home, folder), mode=0o700, exist_ok=True)
        self.original = plistlib.dumps(make_dock(RESTART_TILES), fmt=plistlib.FMT_BINARY, sort_keys=False)
        for root, dirs, files in os.walk(self.home):
            for name in dirs + files:
                runner.hand_over(os.path.join(root, name))
        runner.hand_over(self.home)
        self.prefs = os.path.join(self.home, "Library/Preferences/com.apple.dock.plist")
        ravlin = os.path.join(bin_dir, "ravlin")
        self.cases = [
            ("spacer", "`ravlin spacer`", [ravlin, "spacer"]),
            ("apply", "`ravlin apply` changing one tile", [ravlin, "apply", self.layout]),
            ("add", "`ravlin add` of a folder", [ravlin, "add", os.path.join(self.home, "Documents/Added")]),
        ]
        self.relauncher = None

    def fresh(self):
        Size.fresh(self)

    def dock_pid(self):
        """The pid of the Dock that runs now, once it has read its preferences; None while none does."""
        try:
            with open(self.record) as f:
                lines = f.read().splitlines()
        except OSError:
            return None
        if not lines or lines[-1].split()[1:2] != ["start"]:
            return None
        pid = int(lines[-1].split()[0])
        try:
            with open("/proc/%d/stat" % pid) as f:
                state = f.read().rsplit(")", 1)[1].split()[0]
        except OSError:
            return None
        return pid if state in ("S", "R") else None

    def settled(self, after=None):
        """Waits for a running Dock other than after; its pid."""
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            pid = self.dock_pid()
            if pid and pid != after:
                return pid
            time.sleep(0.005)
        sys.exit("the Dock stand-in did not come back")

    def start(self, bin_dir):
        kwargs = {}
        if self.runner.ids:
            kwargs = {"user": self.runner.ids[0], "group": self.runner.ids[1], "extra_groups": []}
        self.fresh()
        self.relauncher = subprocess.Popen(
            [os.path.join(bin_dir, "dock_relauncher"), "-delay-ms", str(RESTART_DELAY_MS), self.dock],
            env=self.runner.env(self.home), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, **kwargs)
        return self.settled()

    def stop(self):
        if self.relauncher:
            self.relauncher.terminate()
            self.relauncher.wait()

    def relaunch(self, dock):
        """The quit event to the running Dock, then the time until its successor is a process."""
        started = time.monotonic()
        os.kill(dock, 15)
        while True:
            try:
                children = open("/proc/%d/task/%d/children" % (self.relauncher.pid, self.relauncher.pid)).read()
            except OSError:
                children = ""
            if children.split() and int(children.split()[0]) != dock:
                return time.monotonic() - started
            time.sleep(0.0005)

    def measure(self, bin_dir, runs):
        times = {key: [] for key in ["relaunch"] + [c[0] for c in self.cases]}
        notes = {}
        dock = self.start(bin_dir)
        try:
            for _ in range(runs):
                times["relaunch"].append(self.relaunch(dock))
                dock = self.settled(dock)
                for key, _, argv in self.cases:
                    if key in notes:
                        continue
                    self.fresh()
                    seconds, _, status = self.runner.timed(argv, self.home)
                    if status != 0:
                        notes[key] = "failed (status %d)" % status
                        continue
                    times[key].append(seconds)
                    dock = self.settled(dock)
        finally:
            self.stop()
        return times, notes


def median(values):
    return statistics.median(values) if values else None


def mb(n):
    return "%.2f MB" % (n / 1e6) if n < 1e6 else "%.1f MB" % (n / 1e6)


def ms(seconds):
    v = seconds * 1000
    return "%.1f ms" % v if v < 100 else "%.0f ms" % v


def mib(n):
    return "%.1f MiB" % (n / 1048576)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", required=True, help="the bench preset's build folder")
    parser.add_argument("--static-build", help="a build folder of RAVLIN_STATIC_ICU=ON, for rows beside the others")
    parser.add_argument("--runs", type=int, default=11, help="timed runs of each case at each size")
    parser.add_argument("--sizes", default="30,1000,10000", help="tiles in each Dock, comma-separated")
    parser.add_argument("--user", help="the unprivileged user the runs take, as root (default: one made for the run)")
    args = parser.parse_args()
    sizes_wanted = [int(s) for s in args.sizes.split(",")]

    work = tempfile.mkdtemp(prefix="ravlin-bench-")
    made_user = None
    try:
        user = args.user
        if os.geteuid() == 0 and not user:
            user = made_user = make_account()
        os.chmod(work, 0o755)
        bin_dir = os.path.join(work, "bin")
        os.mkdir(bin_dir)
        os.chmod(bin_dir, 0o755)
        for name in ("ravlin", "bench/atomic_write_floor", "bench/measure_run"):
            shutil.copy(os.path.join(args.build, name), bin_dir)
        if args.static_build:
            shutil.copy(os.path.join(args.static_build, "ravlin"), os.path.join(bin_dir, "ravlin-static-icu"))
        shutil.copy(os.path.join(os.path.dirname(os.path.abspath(__file__)), "plistlib_remove.py"), bin_dir)
        for name in os.listdir(bin_dir):
            os.chmod(os.path.join(bin_dir, name), 0o755)
        runner = Runner(os.path.join(bin_dir, "measure_run"), user if os.geteuid() == 0 else None)

        sizes = [Size(n, work, runner) for n in sizes_wanted]
        results = {}  # (tiles, key) -> {"status": text or None, "times": [], "peaks": []}
        cases = {}
        for size in sizes:
            cases[size.tiles] = cases_for(bin_dir, size.home, size.tiles, size.layout, bool(args.static_build))
            for case in cases[size.tiles]:
                size.fresh()
                status, out, err = runner.run(case.argv, size.home)
                note = None
                if status == 1 and b"verb not recognized" in err:
                    note = "n/a (verb missing)"
                elif status != 0:
                    note = "failed (status %d: %s)" % (status, err.decode(errors="replace").strip()[:60])
                else:
                    wrong = case.check(size.original, size.current(), out)
                    if wrong:
                        note = "wrong result (%s)" % wrong
                results[(size.tiles, case.key)] = {"note": note, "times": [], "peaks": []}

        # Runs of every case take turns, so that a slow spell of the machine
        # falls on all of them alike.
        for _ in range(args.runs):
            for size in sizes:
                for case in cases[size.tiles]:
                    result = results[(size.tiles, case.key)]
                    if result["note"]:
                        continue
                    size.fresh()
                    seconds, peak, status = runner.timed(case.argv, size.home)
                    if status != 0:
                        result["note"] = "failed (status %d)" % status
                        continue
                    result["times"].append(seconds)
                    result["peaks"].append(peak)
        restarts = Restarts(args.build, bin_dir, work, runner)
        restart_times, restart_notes = restarts.measure(bin_dir, args.runs)
    finally:
        shutil.rmtree(work, ignore_errors=True)
        if made_user:
            remove_account(made_user)

    def time_of(tiles, key):
        r = results.get((tiles, key))
        return None if r is None or r["note"] else median(r["times"])

    def peak_of(tiles, key):
        r = results.get((tiles, key))
        return None if r is None or r["note"] else median(r["peaks"])

    print("ravlin side by side: medians of %d runs each, every run a whole process on a fresh copy of the Dock file"
          % args.runs)
    print("(%s, %d cores, Linux %s, Python %s)" % (platform.machine(), os.cpu_count(), platform.release(),
                                                   platform.python_version()))
    print("ravlin's rows are the default build, ICU loaded from its shared libraries (%s)%s."
          % (os.path.abspath(args.build),
             "; those marked \"ICU linked in\" are RAVLIN_STATIC_ICU=ON (%s)" % os.path.abspath(args.static_build)
             if args.static_build else ""))
    print()
    header = "| run | " + " | ".join("%s tiles (%s)" % (format(s.tiles, ","), mb(len(s.original)))
                                      for s in sizes) + " |"
    print(header)
    print("|---" * (len(sizes) + 1) + "|")
    for case in cases[sizes[0].tiles]:
        cells = []
        for size in sizes:
            r = results[(size.tiles, case.key)]
            if r["note"]:
                cells.append(r["note"])
                continue
            t, p = median(r["times"]), median(r["peaks"])
            floor = time_of(size.tiles, "floor")
            ratio = "" if case.key == "floor" or not floor else ", %.1f\u00d7" % (t / floor)
            cells.append("%s%s, %s" % (ms(t), ratio, mib(p)))
        print("| %s | %s |" % (case.title, " | ".join(cells)))
    print()
    print("Time is the median wall time of the whole process; the ratio is to the floor at the same size;")
    print("memory is the median peak resident size (ru_maxrss of the process).")
    print()

    relaunch = median(restart_times["relaunch"])
    print("With the Dock stand-in under its relauncher, %d ms from one Dock's end to the next one's start, at %d tiles:"
          % (RESTART_DELAY_MS, RESTART_TILES))
    print()
    print("| run | time | ratio to the relaunch |")
    print("|---|---|---|")
    print("| the relaunch alone: quit event to the new Dock's process | %s | 1.0\u00d7 |" % ms(relaunch))
    for key, title, _ in restarts.cases:
        if key in restart_notes:
            print("| %s | %s | |" % (title, restart_notes[key]))
            continue
        t = median(restart_times[key])
        print("| %s | %s | %.2f\u00d7 |" % (title, ms(t), t / relaunch))
    print()
    print("Time is the median wall time of the whole process, the Dock's restart included.")
    print()

    by_tiles = {s.tiles: s for s in sizes}
    removes = [c for c in cases[sizes[0].tiles] if c.counts_as_remove]
    print("Targets:")

    def verdict(ok):
        return "met" if ok else "MISSED"

    if 30 in by_tiles:
        for c in removes:
            t, f = time_of(30, c.key), time_of(30, "floor")
            if t and f:
                print("- 30 tiles, %s: %.2f\u00d7 the floor (at most 1.5\u00d7): %s" % (c.title, t / f,
                                                                                   verdict(t / f <= 1.5)))
    if 10000 in by_tiles:
        for c in removes:
            t, f = time_of(10000, c.key), time_of(10000, "floor")
            if t and f:
                print("- 10,000 tiles, %s: %.2f\u00d7 the floor (at most 3\u00d7): %s" % (c.title, t / f,
                                                                                     verdict(t / f <= 3)))
    if 30 in by_tiles and 10000 in by_tiles:
        size = len(by_tiles[10000].original)
        for c in removes:
            big, small = peak_of(10000, c.key), peak_of(30, c.key)
            if big and small:
                above = big - small
                print("- peak memory at 10,000 tiles above the 30-tile figure, %s: %s, %.2f\u00d7 the file's %s "
                      "(at most 2\u00d7): %s" % (c.title, mib(above), above / size, mb(size), verdict(above <= 2 * size)))
    for tiles in (30, 10000):
        if tiles not in by_tiles:
            continue
        listed = time_of(tiles, "list")
        for key in ("export", "set", "set-same"):
            t = time_of(tiles, key)
            if t and listed:
                print("- %s tiles, `%s`: %.2f\u00d7 list's time (at most 1.5\u00d7): %s"
                      % (format(tiles, ","), key, t / listed, verdict(t / listed <= 1.5)))
    for key, title, _ in restarts.cases[:2]:
        t = None if key in restart_notes else median(restart_times[key])
        if t:
            print("- %d tiles with the Dock's restart, %s: %s (at most %d + 40 ms): %s"
                  % (RESTART_TILES, title, ms(t), RESTART_DELAY_MS, verdict(t <= (RESTART_DELAY_MS + 40) / 1000)))
    if 1000 in by_tiles and 10000 in by_tiles:
        for c in removes:
            big, mid = time_of(10000, c.key), time_of(1000, c.key)
            if big and mid:
                print("- time at 10,000 tiles over time at 1,000, %s: %.1f\u00d7 (at most 12\u00d7): %s"
                      % (c.title, big / mid, verdict(big / mid <= 12)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
