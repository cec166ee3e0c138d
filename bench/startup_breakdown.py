#!/usr/bin/python3
"""Where the start of a ravlin run goes, in the default build (ICU shared).

Times `ravlin -version` (the start, and nothing of a verb) beside empty
programs that load ravlin's shared libraries a layer at a time, built with
the same position independence and binding (-z now): libc alone, then
libstdc++, then ICU (common and i18n, which bring its data), then expat,
uriparser and libm. Each step's median over the one before it is what that
layer costs; what ravlin takes above the last is its own relocations, static
initialisers and the verb's work. Also prints the loader's own statistics
(LD_DEBUG=statistics). Run it through scripts/bench.sh.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

# gcc, not g++, so that the first program has libc alone.
FLAGS = ["-O2", "-fPIE", "-pie", "-Wl,-z,relro", "-Wl,-z,now", "-Wl,--no-as-needed"]
LAYERS = [
    ("libc", []),
    ("+ libstdc++", ["-lstdc++"]),
    ("+ ICU (libicuuc, libicui18n, libicudata)", ["-lstdc++", "-licuuc", "-licui18n"]),
    ("+ expat, uriparser, libm", ["-lstdc++", "-licuuc", "-licui18n", "-lexpat", "-luriparser", "-lm"]),
]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", required=True, help="the bench preset's build folder")
    parser.add_argument("--runs", type=int, default=200)
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="ravlin-startup-")
    try:
        os.chmod(work, 0o755)
        source = os.path.join(work, "empty.c")
        with open(source, "w") as f:
            f.write("int main(void) { return 0; }\n")
        programs = []
        for n, (title, libraries) in enumerate(LAYERS):
            out = os.path.join(work, "layer%d" % n)
            subprocess.run(["gcc"] + FLAGS + [source, "-o", out] + libraries, check=True)
            programs.append((title, [out]))
        ravlin = os.path.join(work, "ravlin")
        shutil.copy(os.path.join(args.build, "ravlin"), ravlin)
        programs.append(("`ravlin -version`", [ravlin, "-version"]))
        measure = os.path.join(args.build, "bench/measure_run")
        # ravlin refuses the super-user; nobody runs everything alike.
        prefix = [measure] + (["-user", "65534", "65534"] if os.geteuid() == 0 else [])
        times = {title: [] for title, _ in programs}
        # Turns taken, so that a slow spell of the machine falls on all alike.
        for _ in range(args.runs):
            for title, argv in programs:
                r = subprocess.run(prefix + argv, capture_output=True, text=True, env={"PATH": "/usr/bin:/bin"})
                micros, _, status = (int(x) for x in r.stdout.split())
                if status != 0:
                    sys.exit("%s failed with status %d" % (title, status))
                times[title].append(micros / 1000)
        stats = subprocess.run((["setpriv", "--reuid", "65534", "--regid", "65534", "--clear-groups"]
                                if os.geteuid() == 0 else []) + [ravlin, "-version"],
                               capture_output=True, text=True, env={"LD_DEBUG": "statistics", "PATH": "/usr/bin:/bin"})
    finally:
        shutil.rmtree(work, ignore_errors=True)

    print("Where a run's start goes: medians of %d runs of each program, a whole process each" % args.runs)
    print()
    print("| program | time | above the line before |")
    print("|---|---|---|")
    before = None
    for title, _ in programs:
        t = statistics.median(times[title])
        print("| %s | %.2f ms | %s |" % (title, t, "" if before is None else "%+.2f ms" % (t - before)))
        before = t
    print()
    print("The dynamic loader's own figures for `ravlin -version`:")
    # The last process to start under LD_DEBUG is ravlin (setpriv comes first).
    lines = [line.split(":", 1)[-1].strip() for line in stats.stderr.splitlines()]
    starts = [i for i, text in enumerate(lines) if text.startswith("total startup time")]
    for text in lines[starts[-1]:] if starts else []:
        if text.startswith(("total startup time", "time needed", "number of")):
            print("- " + text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
