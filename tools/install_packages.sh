#!/usr/bin/env bash
# Installs the Debian packages named on the command line that are missing,
# without their recommendations: callers name everything they use (make,
# which cmake only recommends, too). As root it runs apt-get (retrying while
# another apt holds the lock); otherwise it prints the line to run and fails.
# Usage:
#   tools/install_packages.sh PACKAGE...
set -euo pipefail

missing=()
for p in "$@"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" != 0 ]; then
    echo "Please install: sudo apt-get install ${missing[*]}" >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
for attempt in 1 2 3 4 5 6; do
    if apt-get -o DPkg::Lock::Timeout=120 update &&
        apt-get -o DPkg::Lock::Timeout=120 install -y --no-install-recommends "${missing[@]}"; then
        exit 0
    fi
    echo "apt-get failed (attempt $attempt); trying again" >&2
    sleep 10
done
exit 1
