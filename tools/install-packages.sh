#!/usr/bin/env bash
# install-packages.sh PACKAGE...: installs the Debian packages named that are missing, so a
# machine that has them all starts at once. The install-*-deps.sh scripts list what they need.
# INSTALL_PACKAGES_LIST=1 prints the names instead, one a line (CI installs several lists at once).
set -euo pipefail
if [ -n "${INSTALL_PACKAGES_LIST:-}" ]; then
  printf '%s\n' "$@"
  exit 0
fi

missing=()
for p in "$@"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
