#!/usr/bin/env bash
# Optional: what the window play test needs (an X server without a screen, and xdotool to drive
# the window). Without them that test is skipped; ./run.sh and ./test.sh need none of it.
set -euo pipefail
exec "$(dirname "$0")/install-packages.sh" xvfb xauth xdotool
