#!/usr/bin/env bash
# Installs what ./run.sh and ./test.sh need (build, tests, benchmarks, the window), only what is
# missing. Optional extras have their own scripts: install-window-test-deps.sh (the window play
# test under Xvfb) and install-check-deps.sh (clang-format, clang-tidy).
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libgles-dev libegl-dev libegl-mesa0 libgl1-mesa-dri
  libglm-dev libbullet-dev nlohmann-json3-dev libstb-dev libfreetype-dev libimgui-dev fonts-dejavu-core
  googletest libgtest-dev libgmock-dev libbenchmark-dev
)

exec "$(dirname "$0")/install-packages.sh" "${packages[@]}"
