#!/usr/bin/env python3
"""Drawn frame times of the default level, per phase of the run, for one or more runner builds.

Each build plays the level headless with a seed, drawing every frame through EGL (a capture of
the first frame only), with frame_clock.so preloaded to time each frame until it is drawn. The
rasteriser gets LP_NUM_THREADS threads and the process is pinned to --cores. Builds take turns,
run by run, so a change in the machine's load falls on all of them alike.

The phase of each frame comes from the same build's own run, dumped without drawing every
--step frames: the result panel, the station, the end wall (the end within 50 units or the run
over), the gates (a gate within 25 units ahead) and the open stretch (the rest).
"""
import argparse
import concurrent.futures
import json
import os
import statistics
import subprocess
import sys
import tempfile

PHASES = ["open", "gates", "station", "end wall", "panel"]
HERE = os.path.dirname(os.path.abspath(__file__))


def build_clock(work):
    lib = os.path.join(work, "frame_clock.so")
    subprocess.run(["cc", "-O2", "-shared", "-fPIC", "-o", lib, os.path.join(HERE, "frame_clock.c"), "-ldl"],
                   check=True)
    return lib


def phase_of_dump(path):
    with open(path) as f:
        dump = json.load(f)
    objects = dump["objects"]
    active = {o["path"]: o["active"] for o in objects}

    def with_component(kind):
        return [o for o in objects if any(c["type"] == kind for c in o["components"])]

    if active.get("ResultPanels/SuccessPanel") or active.get("ResultPanels/FailPanel"):
        return "panel"
    if active.get("StationCamera"):
        return "station"
    player = with_component("PlayerMovement")[0]["position"][2]
    state = with_component("GameManager")[0]["components"][0].get("gameState", "Playing")
    ends = with_component("EndArea")
    if state != "Playing" or (ends and ends[0]["position"][2] - player <= 50):
        return "end wall"
    if any(o["active"] and -2 <= o["position"][2] - player <= 25 for o in with_component("Multiplier")):
        return "gates"
    return "open"


def phases(runner, frames, seed, step, work, jobs):
    """The phase of drawn frame i (0-based) is that of the state after i + 1 frames."""
    def sample(n):
        out = os.path.join(work, f"phase_{abs(hash(runner))}_{n}.json")
        subprocess.run([runner, "--headless", "--frames", str(n), "--seed", str(seed), "--dump", out],
                       check=True, capture_output=True)
        p = phase_of_dump(out)
        os.remove(out)
        return n, p

    points = list(range(step, frames + step, step))
    with concurrent.futures.ThreadPoolExecutor(jobs) as ex:
        sampled = dict(ex.map(sample, points))
    return [sampled[min(points, key=lambda n: abs(n - (i + 1)))] for i in range(frames)]


def timed_run(runner, frames, seed, cores, threads, clock, work):
    out = os.path.join(work, "times.txt")
    env = dict(os.environ, LD_PRELOAD=clock, FRAME_CLOCK_OUT=out, LP_NUM_THREADS=str(threads))
    capture = os.path.join(work, "capture")
    subprocess.run(["taskset", "-c", cores, runner, "--headless", "--frames", str(frames), "--seed", str(seed),
                    "--capture", capture, "--capture-every", "100000"], env=env, check=True, capture_output=True)
    with open(out) as f:
        rows = [line.split() for line in f if line.strip()]
    # The first frame also binds its framebuffer while making it: count frames from the end.
    rows = rows[-frames:]
    return [float(r[1]) for r in rows], [float(r[2]) for r in rows], [float(r[3]) for r in rows]


def percentile(values, share):
    s = sorted(values)
    return s[min(len(s) - 1, int(share * len(s)))] if s else 0.0


def load():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("runners", nargs="+", help="runner binaries (label=path to name one)")
    ap.add_argument("--seconds", type=float, default=80)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--cores", default="0,1", help="cores to pin each timed run to (taskset -c)")
    ap.add_argument("--threads", type=int, default=2, help="LP_NUM_THREADS of the rasteriser")
    ap.add_argument("--repeat", type=int, default=1, help="timed runs of each build")
    ap.add_argument("--step", type=int, default=10, help="frames between the dumps that place the phases")
    ap.add_argument("--budget", type=float, default=1000.0 / 30.0, help="ms a frame may take")
    ap.add_argument("--json", help="also write every frame's times and phase here")
    args = ap.parse_args()

    frames = int(round(args.seconds * 30))
    builds = []
    for r in args.runners:
        label, _, path = r.rpartition("=")
        builds.append((label or path, os.path.abspath(path)))
    with tempfile.TemporaryDirectory() as work:
        clock = build_clock(work)
        phase = {label: phases(path, frames, args.seed, args.step, work, 4) for label, path in builds}
        times = {label: [] for label, _ in builds}
        draws = {label: [] for label, _ in builds}
        cpus = {label: [] for label, _ in builds}
        loads = []
        for rep in range(args.repeat):
            for label, path in builds:
                before = load()
                t, d, c = timed_run(path, frames, args.seed, args.cores, args.threads, clock, work)
                loads.append(f"{label} run {rep + 1}: load {before} -> {load()}")
                print(loads[-1], file=sys.stderr)
                times[label].append(t)
                draws[label].append(d)
                cpus[label].append(c)

    print(f"drawn frames, {frames} a run, seed {args.seed}, cores {args.cores}, LP_NUM_THREADS={args.threads}, "
          f"{args.repeat} run(s) a build; frames 0 and 1 (start-up, the first frame's capture) left out; ms")
    print(f"{'build':<14}{'phase':<10}{'frames':>7}{'mean':>8}{'draw':>8}{'cpu':>8}{'p99':>8}{'>budget':>9}{'share':>8}"
          f"   per run")
    for label, _ in builds:
        for p in PHASES + ["all"]:
            # Frame 0 makes the programs and uploads; frame 1 also writes frame 0's capture.
            idx = [i for i in range(2, frames) if p == "all" or phase[label][i] == p]
            if not idx:
                continue
            pooled = [run[i] for run in times[label] for i in idx]
            drawn = [run[i] for run in draws[label] for i in idx]
            cpu = [run[i] for run in cpus[label] for i in idx]
            over = [sum(run[i] > args.budget for i in idx) for run in times[label]]
            print(f"{label:<14}{p:<10}{len(idx):>7}{statistics.mean(pooled):>8.1f}{statistics.mean(drawn):>8.1f}{statistics.mean(cpu):>8.1f}"
                  f"{percentile(pooled, 0.99):>8.1f}{sum(over):>9}{100.0 * sum(over) / len(pooled):>7.1f}%"
                  f"   {' '.join(map(str, over))}")
    for line in loads:
        print(line)
    if args.json:
        with open(args.json, "w") as f:
            json.dump({"phases": phase, "times": times, "draws": draws, "cpu": cpus, "loads": loads}, f)


if __name__ == "__main__":
    main()
