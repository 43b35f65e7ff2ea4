# Debian roots for the release build and its check (Debian 11, bullseye, unless VL_DEBIAN_SUITE names another),
# kept between runs. Sourced by scripts/release.sh and tests/release/check_release.sh; needs root (debootstrap,
# chroot, mount).
#
#   vl_debian_root NAME PACKAGE...   makes (once) or completes the root $VL_RELEASE_ROOTS/NAME of the suite
#                                    VL_DEBIAN_SUITE; with no packages it stays minbase; prints its path
#   vl_in_root ROOT [MOUNT=DIR]... -- COMMAND...
#                                    runs COMMAND inside ROOT with DIR bound at MOUNT; the mounts live in a
#                                    private namespace and vanish with the command
#
# VL_RELEASE_ROOTS (default /var/cache/vl-release) keeps the roots out of every checkout, so all checkouts on a
# machine share them; VL_DEBIAN_MIRROR overrides the mirror taken from the machine's own apt sources.

VL_RELEASE_ROOTS="${VL_RELEASE_ROOTS:-/var/cache/vl-release}"
VL_DEBIAN_SUITE="${VL_DEBIAN_SUITE:-bullseye}"

vl_fail() {
    echo "$*" >&2
    exit 1
}

# The Debian mirror this machine's apt already uses (the first ".../debian" address in its sources).
vl_debian_mirror() {
    if [ -n "${VL_DEBIAN_MIRROR:-}" ]; then
        echo "$VL_DEBIAN_MIRROR"
        return
    fi
    local mirror
    mirror="$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources 2>/dev/null |
        grep -E '^[[:space:]]*(deb|URIs:)[[:space:]]' | grep -oE 'https?://[^[:space:]]*/debian/?([[:space:]]|$)' |
        head -n 1 | tr -d '[:space:]')" || true
    [ -n "$mirror" ] || vl_fail "No Debian mirror in /etc/apt/sources.list*; set VL_DEBIAN_MIRROR."
    echo "${mirror%/}"
}

vl_in_root() {
    local root="$1"
    shift
    local binds=()
    while [ $# -gt 0 ] && [ "$1" != "--" ]; do
        binds+=("$1")
        shift
    done
    [ "${1:-}" = "--" ] && shift

    # The script below runs in the new mount namespace: every mount it makes disappears when it ends.
    local setup='
        set -e
        root="$1"; shift
        mount -t proc proc "$root/proc"
        mount --rbind /dev "$root/dev"
        while [ "$1" != "--" ]; do
            target="$root${1%%=*}"; source="${1#*=}"; shift
            mkdir -p "$target"
            mount --bind "$source" "$target"
        done
        shift
        exec chroot "$root" "$@"'
    unshare --mount --propagation private -- \
        sh -c "$setup" vl-root "$root" "${binds[@]}" -- \
        env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"
}

vl_debian_root() {
    local name="$1"
    shift
    local root="$VL_RELEASE_ROOTS/$name"
    local wanted="$VL_DEBIAN_SUITE $*"

    mkdir -p "$VL_RELEASE_ROOTS"
    if [ ! -x "$root/usr/bin/apt-get" ]; then
        # Made aside and moved into place when complete, so an interrupted run never leaves a broken root.
        local partial="$root.partial"
        rm -rf "$partial"
        echo "Making the $VL_DEBIAN_SUITE root $root (once per machine)..." >&2
        nice debootstrap --variant=minbase "$VL_DEBIAN_SUITE" "$partial" "$(vl_debian_mirror)" >"$partial.log" 2>&1 ||
            { tail -n 30 "$partial.log" >&2; vl_fail "debootstrap failed (log: $partial.log)"; }
        rm -f "$partial.log" "$partial/etc/vl-packages"
        mv "$partial" "$root"
    fi

    if [ $# -gt 0 ] && [ "$(cat "$root/etc/vl-packages" 2>/dev/null)" != "$wanted" ]; then
        echo "Installing into $root: $*" >&2
        vl_in_root "$root" -- apt-get -qq update >&2 || vl_fail "apt-get update failed in $root"
        vl_in_root "$root" -- nice apt-get install -y -qq --no-install-recommends "$@" >/dev/null ||
            vl_fail "Installing $* failed in $root"
        vl_in_root "$root" -- apt-get clean
        echo "$wanted" >"$root/etc/vl-packages"
    fi
    echo "$root"
}

# Holds the root NAME for this script's lifetime, so that two checkouts never use one root at once.
vl_lock_root() {
    mkdir -p "$VL_RELEASE_ROOTS"
    exec {vl_lock_fd}>"$VL_RELEASE_ROOTS/$1.lock"
    flock "$vl_lock_fd"
}
