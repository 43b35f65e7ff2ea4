#!/bin/sh
# Runs a command as an ordinary user, so that tests of permission checks assert something when the test
# command runs as root (as CI does). The user is created once, with no home and no login shell.
set -eu

if [ "$(id -u)" -ne 0 ]; then
    exec "$@"
fi

user=vl-tests
if ! id "$user" >/dev/null 2>&1; then
    useradd --system --no-create-home --shell /usr/sbin/nologin "$user"
fi

home=$(mktemp -d /tmp/vl-unprivileged-home.XXXXXX)
trap 'rm -rf "$home"' EXIT
chown "$user" "$home"

# runuser sets HOME to the account's own (which does not exist), so it is passed through env.
runuser -u "$user" -- env HOME="$home" "$@"
