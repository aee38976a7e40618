#!/usr/bin/env bash
# Shows that a release is reproducible: clones one commit twice, into two
# directories of different names and depths, runs tools/release.sh in each
# (every check included) and compares the two release folders file by file.
# Prints both SHA256SUMS; fails when any file differs. Takes twice as long as
# one release. Leaves nothing behind.
# Usage: tools/release_twice.sh [COMMIT]   (default: the commit checked out)
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
commit=$(git -C "$repo" rev-parse --verify "${1:-HEAD}^{commit}")
work=$(mktemp -d -t vorhalt-release-twice-XXXXXX)
trap 'rm -rf "$work"' EXIT

clones=("$work/first/vorhalt" "$work/second/somewhere/else/vorhalt-$commit")
started=$(date +%s)
for clone in "${clones[@]}"; do
    git clone -q --no-checkout "$repo" "$clone"
    git -C "$clone" checkout -q --detach "$commit"
    echo "== tools/release.sh in $clone"
    run_started=$(date +%s)
    if ! (cd "$clone" && tools/release.sh); then
        echo "the release in $clone failed (above)" >&2
        exit 1
    fi
    echo "== that release took $(($(date +%s) - run_started)) s"
done

first=$(echo "${clones[0]}"/release/vorhalt-*)
second=$(echo "${clones[1]}"/release/vorhalt-*)
for dir in "$first" "$second"; do
    echo "== $dir/SHA256SUMS"
    cat "$dir/SHA256SUMS"
done
if diff -r "$first" "$second"; then
    echo "== the two releases of $commit are the same, byte for byte ($(($(date +%s) - started)) s)"
else
    echo "== the two releases of $commit differ (above)" >&2
    exit 1
fi
