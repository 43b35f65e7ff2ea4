#!/usr/bin/env python3
"""Start-up to first painted frame: vl_installer against vl_bare_window (the same window with empty content,
built from the same JUCE library), launched alternately under one Xvfb with openbox.

    startup_bench.py [--build-dir DIR] [--runs N]

Both programs honour VL_BENCH_FIRST_PAINT_FILE: the end of their first paint writes a CLOCK_MONOTONIC time
there and the program quits. The figure is that time minus the time just before the launch.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

TARGET_RATIO = 1.1
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def start_display(env):
    """Xvfb on a free display it picks itself (-displayfd); returns (process, ':N')."""
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
        pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        number = pipe.readline().strip()
    if not number:
        xvfb.kill()
        sys.exit("Xvfb did not start")
    return xvfb, ":" + number


def wait_for_window_manager(env, timeout=10.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        result = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env,
                                capture_output=True, text=True)
        if "window id" in result.stdout:
            return
        time.sleep(0.05)
    sys.exit("openbox did not come up")


def first_paint_ns(program, env, stamp_file, timeout=30.0):
    """Launch to end of first paint, in ns; the program quits by itself right after."""
    if os.path.exists(stamp_file):
        os.remove(stamp_file)
    start = time.clock_gettime_ns(time.CLOCK_MONOTONIC)
    process = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    try:
        _, errors = process.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        process.communicate()
        sys.exit(f"{program} did not paint and quit within {timeout} s")
    try:
        with open(stamp_file) as f:
            painted = int(f.read())
    except (OSError, ValueError):
        sys.exit(f"{program} exited ({process.returncode}) without reporting a paint: {errors.decode()[-500:]}")
    return painted - start


def summary(values):
    return statistics.median(values), min(values), statistics.mean(values), max(values)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", default=os.path.join(ROOT, "build"))
    parser.add_argument("--runs", type=int, default=10, help="launches of each program (default 10)")
    args, _ = parser.parse_known_args()  # options of the other benchmarks in scripts/bench.sh

    programs = {
        "vl_installer": os.path.join(args.build_dir, "vl_installer"),
        "vl_bare_window": os.path.join(args.build_dir, "vl_bare_window"),
    }
    for path in programs.values():
        if not os.access(path, os.X_OK):
            sys.exit(f"missing {path}: build the vl_startup_bench target")

    work = tempfile.mkdtemp(prefix="vl-startup-bench-")
    home = os.path.join(work, "home")
    os.makedirs(os.path.join(home, "Music", "Veltrona"))  # the installer reads or creates its settings here

    # Never the real home: everything started here sees the temporary one.
    env = {k: v for k, v in os.environ.items() if not k.startswith("XDG_") and k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env["HOME"] = home
    env["XDG_RUNTIME_DIR"] = work
    stamp_file = os.path.join(work, "first-paint")

    processes = []
    try:
        xvfb, display = start_display(env)
        processes.append(xvfb)
        env["DISPLAY"] = display
        processes.append(subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL,
                                          stderr=subprocess.DEVNULL))
        wait_for_window_manager(env)

        env["VL_BENCH_FIRST_PAINT_FILE"] = stamp_file
        names = list(programs)

        # One untimed launch each: page cache, font cache and the settings file as on any later start.
        for name in names:
            first_paint_ns(programs[name], env, stamp_file)

        times = {name: [] for name in names}
        for run in range(args.runs):
            # Alternate which goes first, so neither always follows the other.
            for name in (names if run % 2 == 0 else reversed(names)):
                times[name].append(first_paint_ns(programs[name], env, stamp_file) / 1e6)
    finally:
        for process in reversed(processes):
            process.terminate()
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                process.kill()
        shutil.rmtree(work, ignore_errors=True)

    print(f"Launch to end of first paint, {args.runs} launches each, alternating, under Xvfb + openbox:")
    print(f"{'ms':<16} {'median':>9} {'min':>9} {'mean':>9} {'max':>9}")
    for name in names:
        print(f"{name:<16} " + " ".join(f"{v:9.1f}" for v in summary(times[name])))
    print("runs (ms):")
    for name in names:
        print(f"  {name:<16} " + " ".join(f"{v:.1f}" for v in times[name]))

    median_ratio = statistics.median(times["vl_installer"]) / statistics.median(times["vl_bare_window"])
    min_ratio = min(times["vl_installer"]) / min(times["vl_bare_window"])
    verdict = "met" if median_ratio <= TARGET_RATIO else "NOT met"
    print(f"vl_installer / vl_bare_window: median {median_ratio:.2f}x, min {min_ratio:.2f}x")
    print(f"target: <= {TARGET_RATIO}x (median) -> {verdict}")


if __name__ == "__main__":
    main()
