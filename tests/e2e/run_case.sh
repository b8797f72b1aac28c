#!/bin/sh
# Runs one end-to-end case file in namespaces of its own:
# - a network namespace whose only interface is its own loopback, so the fixed
#   dashboard port never meets another case or anything else on the machine;
# - a pid namespace that the kernel empties when the case ends or is killed, so
#   no Xvfb, bus, web process or program outlives it;
# - a mount namespace with a private /tmp/.X11-unix. X servers in other pid
#   namespaces cannot see each other's processes, so an X server here would take
#   another one's lock file for stale and its socket for free; with its own socket
#   directory and no lock files (the harness passes -nolock when it sees
#   NORVEK_E2E_PRIVATE_X11) it always gets a display of its own and touches nothing
#   outside.
# Usage: run_case.sh tests/e2e/test_x.py [unittest arguments, e.g. -k quit]
set -eu

if [ $# -lt 1 ]; then
    echo "usage: $0 CASE_FILE [unittest arguments]" >&2
    exit 2
fi
case_file=$(realpath "$1")
shift

# Debian's interpreter: it has the gi bindings; the first python3 on PATH may not.
python=/usr/bin/python3

namespaces="--net --pid --fork --kill-child --mount-proc"
if [ "$(id -u)" != 0 ]; then
    namespaces="$namespaces --user --map-root-user"
fi

# The shell stays process 1 of the namespace (the interpreter is not its last
# command, so it is not exec'd): it reaps the orphaned helper processes of
# programs that the case kills, which the interpreter would leave as zombies.
#
# unshare ignores SIGTERM and SIGINT while it waits for the case, so this script
# turns them into SIGKILL for unshare, whose child (and with it the whole
# namespace) then dies too. If this script itself is killed outright, the parent
# death signal set with setpriv ends unshare the same way.
# shellcheck disable=SC2086
setpriv --pdeathsig KILL unshare $namespaces sh -c '
    ip link set lo up || exit 125
    [ -d /tmp/.X11-unix ] || mkdir -m 1777 /tmp/.X11-unix || exit 125
    mount -t tmpfs -o mode=1777,size=1m norvek-x11 /tmp/.X11-unix || exit 125
    export NORVEK_E2E_PRIVATE_X11=1
    python=$1; case_file=$2; shift 2
    PYTHONDONTWRITEBYTECODE=1 "$python" "$case_file" "$@"
    status=$?
    exit $status
' run_case "$python" "$case_file" "$@" &
case_pid=$!
trap 'kill -KILL "$case_pid" 2>/dev/null' TERM INT HUP
status=0
wait "$case_pid" || status=$?
# A trapped signal interrupts the wait; wait again for the killed case itself.
while kill -0 "$case_pid" 2>/dev/null; do
    status=0
    wait "$case_pid" || status=$?
done
exit "$status"
