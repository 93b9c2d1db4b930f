#!/usr/bin/env bash
# Installs the Debian packages named in the given lists that are not installed and configured yet
# (with sudo when not root). While another apt or dpkg holds the package system's locks we wait, at most
# PACKAGE_LOCK_WAIT seconds (300), and then look again: it may have been installing what we need.
set -euo pipefail
lock_wait=${PACKAGE_LOCK_WAIT:-300}
locks=(/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock /var/cache/apt/archives/lock)
mapfile -t wanted < <(cat "$@" | sed -e 's/#.*//' -e 's/[[:space:]]//g' -e '/^$/d')

# dpkg's word for the package's state: installed, not-installed, unpacked, half-configured,
# triggers-pending, ...
state() {
    local status
    status=$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null) || status="unknown ok not-installed"
    echo "${status##* }"
}

needs_work() {
    missing=() unsettled=()
    local pkg s
    for pkg in "${wanted[@]}"; do
        s=$(state "$pkg")
        case $s in
            installed) ;;
            not-installed | config-files) missing+=("$pkg") ;;
            *) unsettled+=("$pkg ($s)") ;;
        esac
    done
    ((${#missing[@]} + ${#unsettled[@]} > 0))
}

# The process holding a lock on the file, from /proc/locks (which names the file by device and inode).
lock_holder() {
    local dev ino id
    [[ -e $1 ]] || return 1
    read -r dev ino < <(stat -L -c '%d %i' "$1")
    id=$(printf '%02x:%02x:%d' $(((dev >> 8) & 0xfff)) $(((dev & 0xff) | ((dev >> 12) & 0xfff00))) "$ino")
    awk -v id="$id" '{ for (i = 2; i <= NF; i++) if ($i == id) { print $(i - 1); found = 1; exit } }
                     END { exit !found }' /proc/locks
}

wait_for_locks() {
    local deadline=$((SECONDS + lock_wait)) lock pid told=
    for lock in "${locks[@]}"; do
        while pid=$(lock_holder "$lock"); do
            if ((SECONDS >= deadline)); then
                echo "error: $lock is still held by process $pid ($(ps -o args= -p "$pid" 2>/dev/null || echo gone))" \
                     "after ${lock_wait}s; run this again when it has finished" >&2
                exit 1
            fi
            [[ -n $told ]] || echo "Waiting (at most ${lock_wait}s) for process $pid ($(ps -o comm= -p "$pid" 2>/dev/null)), which holds $lock"
            told=1
            sleep 1
        done
    done
}

needs_work || exit 0
sudo=()
if ((EUID != 0)); then
    if ! command -v sudo >/dev/null; then
        as_root="apt-get install --no-install-recommends ${missing[*]}"
        ((${#unsettled[@]} == 0)) || as_root="dpkg --configure --pending && $as_root"
        echo "error: not root and sudo is not installed; as root, run: $as_root" \
             "(or apt-get install sudo && adduser $(id -un) sudo, then log in again)" >&2
        exit 1
    fi
    sudo=(sudo)
fi
wait_for_locks
needs_work || exit 0 # another apt may have just finished them
if ((${#unsettled[@]})); then
    echo "Installed but not configured: ${unsettled[*]}; finishing with dpkg --configure --pending"
    "${sudo[@]}" dpkg --configure --pending || true # the check below says what is still wrong
fi
if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" apt-get -o DPkg::Lock::Timeout="$lock_wait" update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get -o DPkg::Lock::Timeout="$lock_wait" \
        install -y -qq --no-install-recommends "${missing[@]}"
fi
if needs_work; then
    echo "error: not installed and configured: ${missing[*]} ${unsettled[*]}" >&2
    echo "       dpkg --audit tells what is wrong; sudo dpkg --configure -a finishes an interrupted install" >&2
    exit 1
fi
