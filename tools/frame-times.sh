#!/bin/sh
# Drawn frame times of the default level per phase of the run, side by side for runner builds:
#   tools/frame-times.sh [--cores 0,1] [--repeat 3] base=/path/to/runner new=build/release/src/app/runner
# (--help for the rest). Needs cc, taskset and the EGL headless context the captures use.
exec python3 "$(dirname "$0")/frame-times/frame_times.py" "$@"
