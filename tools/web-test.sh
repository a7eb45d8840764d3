#!/usr/bin/env bash
# The browser play test: installs the web dependencies (once), builds the web preset and plays
# the page in headless Chromium at a phone's viewport (tests/web). The exit status is the test's.
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/install-web-deps.sh
cmake --preset web >/dev/null
cmake --build --preset web -j "${RUNNER_JOBS:-4}"
cd tests/web
# playwright-core only, pinned by the lock file; it drives Debian's chromium, downloads no browser.
PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error
exec node play-test.mjs
