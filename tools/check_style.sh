#!/usr/bin/env bash
# The source's style, checked before anything is built: every C++ file as
# .clang-format lays it out (Debian's clang-format 14), every shell script
# free of shellcheck's warnings (.shellcheckrc: sourced files are followed).
# A warning that must stay is silenced where it is, with its reason.
# Fix the C++ with: clang-format -i FILE...
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install_packages.sh clang-format shellcheck

# Tracked files and new ones not ignored, so a check before a commit sees them.
files() { git ls-files --cached --others --exclude-standard -- "$@"; }

status=0
mapfile -t cpp < <(files '*.cpp' '*.h')
clang-format --dry-run -Werror "${cpp[@]}" || status=1

scripts=()
while IFS= read -r f; do
    [ -f "$f" ] || continue
    case $f in
    *.sh | *.sh.in) scripts+=("$f") ;;
    fuzz/corpus/* | *.cpp | *.h | *.js | *.md | *.png | *.bmp | *.wav) ;;
    *) head -c 64 "$f" | grep -qE '^#!.*\b(ba)?sh\b' && scripts+=("$f") ;;
    esac
done < <(files)
shellcheck --severity=warning "${scripts[@]}" || status=1

[ $status = 0 ] && echo "style: ${#cpp[@]} C++ files and ${#scripts[@]} scripts checked"
exit $status
