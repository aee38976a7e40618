# shellcheck shell=bash
# The version and date of a release, a clean copy of the source, and zips
# made the same way from the same files whenever and wherever they are built
# (sourced, not run).

# Prints the version at the top of REPO/debian/changelog without its Debian
# revision: the version the zips and the AppStream entry carry.
changelog_version() { # REPO
    local version
    version=$(sed -n '1s/^vorhalt (\([^)-]*\).*/\1/p' "$1/debian/changelog" 2>/dev/null || true)
    if [ -z "$version" ]; then
        echo "no version at the top of $1/debian/changelog" >&2
        return 1
    fi
    echo "$version"
}

# Copies into DEST the files a clean clone of REPO would have: tracked ones
# and new ones not ignored (outside git: all but the build folders).
copy_source() { # REPO DEST
    mkdir -p "$2"
    if git -C "$1" rev-parse --git-dir >/dev/null 2>&1; then
        git -C "$1" ls-files -z -co --exclude-standard |
            (cd "$1" && tar --null --ignore-failed-read -T - -cf - 2>/dev/null) | tar -xf - -C "$2"
    else
        (cd "$1" && tar --exclude='./build*' --exclude='./out*' --exclude='./obj-*' --exclude=./release -cf - .) |
            tar -xf - -C "$2"
    fi
}

# Prints SOURCE_DATE_EPOCH if set, else the date of the newest entry of
# REPO/debian/changelog in seconds, as dpkg-buildpackage takes it.
release_epoch() { # REPO
    if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
        echo "$SOURCE_DATE_EPOCH"
        return
    fi
    local date
    date=$(sed -n 's/^ -- .*>  \(.*\)$/\1/p' "$1/debian/changelog" 2>/dev/null | head -n1)
    if [ -z "$date" ] || ! date -u -d "$date" +%s; then
        echo "no date in the newest entry of $1/debian/changelog" >&2
        return 1
    fi
}

# Zips what DIR holds into ZIP, names relative to DIR, so that the same
# files give the same bytes wherever and whenever they were made: every
# member's time is EPOCH, its mode 644 or 755 whatever the umask, the members
# in byte order of their names (not the directory's), no owner or extra times.
# The times and modes are set on the files themselves first.
fixed_zip() { # ZIP EPOCH DIR
    local zip epoch=$2 dir=$3
    zip=$(realpath -m "$1")
    rm -f "$zip"
    (
        cd "$dir" &&
            chmod -R u=rwX,go=rX . &&
            find . -mindepth 1 -exec touch -h -d "@$epoch" {} + &&
            # zip stores local times: the same everywhere only in one zone.
            find . -mindepth 1 -printf '%P\n' | LC_ALL=C sort | TZ=UTC zip -qX -@ "$zip"
    )
}
