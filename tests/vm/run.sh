#!/usr/bin/env bash
# Runs a /bin/sh script as root inside a small qemu VM whose kernel has its own
# vfat and exfat drivers, with the host's / as the root (a chroot over 9p) so
# the host's binaries run unchanged, and the images as virtio disks.
#
# Usage: run.sh [--image IMG]... [--timeout S] [--verbose] -- SCRIPT [ARG]...
#   The first image is /dev/vda, the second /dev/vdb, ...; the script mounts
#   them itself (mount -t vfat -o utf8 /dev/vda /mnt/x). /mnt is a tmpfs of the
#   guest's own. The script starts in the caller's working folder. Disks it
#   leaves mounted are unmounted after it.
# Prints the script's output (standard output and error together) and exits
# with its status; 124 when the VM timed out (then it is killed), 125 when the
# VM could not run the script (the reason on standard error).
# Environment: QELVO_VM_DIR (the cache of prepare.sh, default <repo>/build/vm),
#   QELVO_VM_TIMEOUT (seconds, default 240), QELVO_VM_MEM (MiB, default 1024),
#   QELVO_VM_CPUS (default 2), QELVO_VM_DRIVE_OPTIONS (added to every -drive, as
#   throttling.iops-total=100 for a slow device).
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)
dir=${QELVO_VM_DIR:-$repo/build/vm}
timeout_s=${QELVO_VM_TIMEOUT:-240}
mem=${QELVO_VM_MEM:-1024}
cpus=${QELVO_VM_CPUS:-2}
drive_options=${QELVO_VM_DRIVE_OPTIONS:+,$QELVO_VM_DRIVE_OPTIONS}
verbose=0

die() {
  echo "run.sh: $*" >&2
  exit 125
}
usage() { die "usage: run.sh [--image IMG]... [--timeout S] [--verbose] -- SCRIPT [ARG]..."; }

images=()
while [ $# -gt 0 ]; do
  case "$1" in
    --image) [ $# -ge 2 ] || usage; images+=("$2"); shift 2 ;;
    --timeout) [ $# -ge 2 ] || usage; timeout_s=$2; shift 2 ;;
    --verbose) verbose=1; shift ;;
    --) shift; break ;;
    *) usage ;;
  esac
done
[ $# -ge 1 ] || usage
script=$1
shift
[ -r "$script" ] || die "cannot read $script"
[[ "$timeout_s" =~ ^[0-9]+$ ]] && [ "$timeout_s" -gt 0 ] || die "bad timeout '$timeout_s'"

drives=()
for img in "${images[@]}"; do
  [ -f "$img" ] || [ -b "$img" ] || die "no image $img"
  abs=$(realpath "$img")
  drives+=(-drive "file=${abs//,/,,},format=raw,if=virtio$drive_options")
done

bash "$here/prepare.sh" "$dir" || die "the VM cannot be prepared"

# The job folder is named on the kernel command line: no blanks in its path.
tmp=${TMPDIR:-/tmp}
[[ "$tmp" =~ ^[^[:space:]]+$ ]] || tmp=/tmp
job=$(mktemp -d "$tmp/qelvo-vm.XXXXXX") || die "cannot make a temporary folder"
job=$(realpath "$job")
qemu_pid=
cleanup() {
  if [ -n "$qemu_pid" ]; then
    [ -f "$job/qemu.pid" ] && kill -KILL "$(cat "$job/qemu.pid")" 2>/dev/null
    kill -KILL "$qemu_pid" 2>/dev/null
  fi
  rm -rf "$job"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# A word quoted for /bin/sh.
quote() { printf "'%s'" "$(printf %s "$1" | sed "s/'/'\\\\''/g")"; }

cp "$script" "$job/script.sh" || die "cannot copy $script"
{
  echo 'export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root'
  echo "export LANG=$(quote "${LANG:-C.UTF-8}") TMPDIR=$(quote "$tmp")"
  echo "cd $(quote "$PWD") 2>/dev/null || cd /"
  printf '/bin/sh %s' "$(quote "$job/script.sh")"
  for a in "$@"; do printf ' %s' "$(quote "$a")"; done
  echo " >$(quote "$job/output") 2>&1 </dev/null"
  echo "echo \$? >$(quote "$job/status")"
} >"$job/job.sh"

security=passthrough
[ "$(id -u)" -eq 0 ] || security=none

# --foreground keeps qemu in this script's process group: killing the group
# kills the VM.
timeout --foreground --kill-after=10 "$timeout_s" qemu-system-x86_64 \
  -accel tcg,thread=multi -cpu max -smp "$cpus" -m "$mem" \
  -no-user-config -nodefaults -display none -no-reboot -pidfile "$job/qemu.pid" \
  -serial "file:$job/console" \
  -kernel "$dir/kernel" -initrd "$dir/initramfs.gz" \
  -append "console=ttyS0 panic=-1 mitigations=off quiet loglevel=4 qelvo.job=$job" \
  -virtfs "local,path=/,mount_tag=hostfs,security_model=$security,multidevs=remap" \
  -virtfs "local,path=$job,mount_tag=job,security_model=$security" \
  "${drives[@]}" </dev/null >"$job/qemu.log" 2>&1 &
qemu_pid=$!
wait "$qemu_pid"
rc=$?
qemu_pid=

[ -f "$job/output" ] && cat "$job/output"
if [ "$verbose" = 1 ] && [ -f "$job/console" ]; then
  sed 's/^/console: /' "$job/console" >&2
fi

console_tail() {
  [ -f "$job/qemu.log" ] && sed 's/^/qemu: /' "$job/qemu.log" | tail -n 20 >&2
  [ -f "$job/console" ] && tr -d '\r' <"$job/console" | grep -v '^$' | tail -n 30 | sed 's/^/console: /' >&2
}

if [ -f "$job/status" ]; then
  status=$(cat "$job/status")
  [[ "$status" =~ ^[0-9]+$ ]] || die "the guest wrote a bad status '$status'"
  exit "$status"
fi
if [ "$rc" -eq 124 ] || [ "$rc" -eq 137 ]; then
  console_tail
  echo "run.sh: timed out after $timeout_s s; the VM was killed" >&2
  exit 124
fi
console_tail
if grep -q 'Kernel panic' "$job/console" 2>/dev/null; then
  die "guest kernel panic: $(grep -m1 'Kernel panic' "$job/console" | tr -d '\r')"
fi
reason=$(grep -m1 '^qelvo-vm: \(insmod\|no \|cannot\)' "$job/console" 2>/dev/null | tr -d '\r')
[ -n "$reason" ] && die "the guest could not run the script (${reason#qelvo-vm: })"
die "the VM stopped (qemu exit $rc) before the script ended"
