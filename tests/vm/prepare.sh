#!/usr/bin/env bash
# Builds the kernel and initramfs of the test VM (the kernel's own vfat and
# exfat drivers, host / shared over 9p) into a cache folder.
# Usage: prepare.sh [DIR]   (default: $QELVO_VM_DIR, else <repo>/build/vm)
# Idempotent: does nothing when DIR already holds what this script builds.
# Exits 1 with a one-line reason when this machine cannot do it.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)
dir=${1:-${QELVO_VM_DIR:-$repo/build/vm}}

fail() {
  echo "prepare.sh: $*" >&2
  exit 1
}

# Modules in load order. Dependencies are resolved from modules.dep; a module
# built into the kernel is skipped. Those marked '?' may be missing altogether.
modules=(virtio_ring virtio virtio_pci_legacy_dev? virtio_pci_modern_dev? virtio_pci virtio_blk
  fat vfat msdos? exfat nls_cp437 nls_iso8859-1? nls_utf8 nls_ascii
  netfs? fscache? 9pnet 9pnet_virtio 9p)

command -v qemu-system-x86_64 >/dev/null || fail "no qemu-system-x86_64 (install-deps.sh vm)"

# The stamp names this script's contents: a changed script rebuilds.
self_hash=$(sha256sum "${BASH_SOURCE[0]}" | cut -c1-16)
stamp="$dir/stamp"
ready() {
  [ -f "$stamp" ] && [ -f "$dir/kernel" ] && [ -f "$dir/initramfs.gz" ] &&
    grep -qx "script $self_hash" "$stamp"
}
ready && exit 0

for tool in busybox cpio gzip depmod modprobe dpkg apt-get apt-cache flock; do
  command -v "$tool" >/dev/null || fail "no $tool (install-deps.sh vm)"
done
busybox=$(command -v busybox)
ldd "$busybox" >/dev/null 2>&1 && fail "$busybox is not static (install busybox-static)"

mkdir -p "$dir" || fail "cannot create $dir"
exec 9>"$dir/.lock"
flock 9
ready && exit 0  # another run built it while we waited

work=$(mktemp -d "$dir/.build.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The kernel package that linux-image-amd64 points at, fetched, never installed.
kernel_package() {
  apt-cache depends linux-image-amd64 2>/dev/null |
    sed -n 's/^ *Depends: \(linux-image-[^ ]*\)$/\1/p' | head -1
}
pkg=$(kernel_package)
if [ -z "$pkg" ]; then
  apt-get update -qq >/dev/null 2>&1 || true
  pkg=$(kernel_package)
fi
[ -n "$pkg" ] || fail "apt knows no linux-image-amd64 (apt-get update failed?)"

mkdir "$work/deb"
chmod 777 "$work/deb"  # apt-get download runs as _apt where it can
download() { (cd "$work/deb" && apt-get download -qq "$pkg" >/dev/null 2>&1); }
if ! download; then
  apt-get update -qq >/dev/null 2>&1 || true
  download || fail "apt-get download $pkg failed"
fi
deb=$(ls "$work/deb"/*.deb)
version=$(dpkg-deb -f "$deb" Version)
dpkg -x "$deb" "$work/root" || fail "dpkg -x $deb failed"
rm -f "$deb"

kver=$(ls "$work/root/lib/modules" | head -1)
[ -n "$kver" ] && [ -f "$work/root/boot/vmlinuz-$kver" ] || fail "$pkg has no kernel image"
depmod -b "$work/root" "$kver" || fail "depmod failed for $kver"

init="$work/init"
mkdir -p "$init"/{bin,dev,proc,sys,host,etc,lib/modules}
cp "$busybox" "$init/bin/busybox"
: >"$init/etc/modules"
declare -A seen=()
for entry in "${modules[@]}"; do
  m=${entry%\?}
  if ! deps=$(modprobe -d "$work/root" -S "$kver" --show-depends "$m" 2>/dev/null); then
    [ "$m" != "$entry" ] && continue
    fail "kernel $kver has no module $m"
  fi
  while read -r kind path _; do
    [ "$kind" = insmod ] || continue  # "builtin NAME"
    [ -n "${seen[$path]:-}" ] && continue
    seen[$path]=1
    base=$(basename "$path")
    case "$base" in
      *.ko) cp "$path" "$init/lib/modules/$base" ;;
      *.ko.xz) xz -dc "$path" >"$init/lib/modules/${base%.xz}" ;;
      *.ko.zst) zstd -qdc "$path" >"$init/lib/modules/${base%.zst}" ;;
      *.ko.gz) gzip -dc "$path" >"$init/lib/modules/${base%.gz}" ;;
      *) fail "unknown module file $base" ;;
    esac || fail "cannot unpack $base"
    base=${base%.xz}; base=${base%.zst}; base=${base%.gz}
    echo "$base" >>"$init/etc/modules"
  done <<<"$deps"
done

cat >"$init/init" <<'EOF'
#!/bin/busybox sh
# The guest's pid 1: loads the modules, mounts the host's / (9p), runs the job
# named on the kernel command line in a chroot there, and powers off.
/bin/busybox mkdir -p /proc
/bin/busybox mount -t proc proc /proc
/bin/busybox --install -s /bin
export PATH=/bin
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
exec </dev/console >/dev/console 2>&1

say() { echo "qelvo-vm: $*"; }
halt() {
  sync
  poweroff -f
  reboot -f
}

bad=
while read -r ko; do
  insmod "/lib/modules/$ko" || { say "insmod $ko failed"; bad=1; }
done </etc/modules
for f in vfat exfat 9p; do
  grep -qw "$f" /proc/filesystems || { say "no $f driver"; bad=1; }
done
[ -z "$bad" ] || halt

job=
for arg in $(cat /proc/cmdline); do
  case "$arg" in qelvo.job=*) job=${arg#qelvo.job=} ;; esac
done
[ -n "$job" ] || { say "no job on the command line"; halt; }
# The host's / with the guest's page cache (programs start several times
# faster); the job folder without, so what the job writes there is on the host
# at once.
p9=trans=virtio,version=9p2000.L,msize=262144
if ! mount -t 9p -o "$p9,cache=loose" hostfs /host || ! mount -t 9p -o "$p9" job "/host$job"; then
  say "cannot mount the host file system (9p)"
  halt
fi
mount -t proc proc /host/proc
mount -t sysfs sys /host/sys
mount -t devtmpfs dev /host/dev
ln -s /proc/self/fd /host/dev/fd
ln -s /proc/self/fd/0 /host/dev/stdin
ln -s /proc/self/fd/1 /host/dev/stdout
ln -s /proc/self/fd/2 /host/dev/stderr
mkdir -p /host/dev/pts /host/dev/shm
mount -t devpts pts /host/dev/pts
mount -t tmpfs shm /host/dev/shm
mount -t tmpfs tmp /host/mnt 2>/dev/null
say "running $job"
chroot /host /bin/sh "$job/job.sh"
say "job ended with $?"

# File systems on the disks that the job left mounted are unmounted, so the
# images are clean.
grep '^/dev/vd' /proc/mounts | while read -r dev mp _; do
  say "unmounting $dev from $mp, left mounted by the job"
  umount "$mp" 2>/dev/null || umount -l "$mp"
done
umount "/host$job" /host/mnt /host/dev/shm /host/dev/pts /host/dev /host/sys /host/proc 2>/dev/null
halt
EOF
chmod 755 "$init/init"

(cd "$init" && find . | cpio -o -H newc --quiet | gzip -6) >"$work/initramfs.gz" ||
  fail "cannot pack the initramfs"
# Under TCG unpacking the compressed kernel takes seconds at every boot: when
# the kernel can boot as a PVH ELF, keep it unpacked.
bz="$work/root/boot/vmlinuz-$kver"
cp "$bz" "$work/kernel"
if grep -qx 'CONFIG_PVH=y' "$work/root/boot/config-$kver" 2>/dev/null; then
  for unpack in "xz -dc:\xfd7zXZ" "zstd -dc:\x28\xb5\x2f\xfd" "gzip -dc:\x1f\x8b\x08"; do
    magic=$(printf "${unpack#*:}")
    off=$(LC_ALL=C grep -abo -m1 "$magic" "$bz" | head -1 | cut -d: -f1)
    [ -n "$off" ] || continue
    tail -c +$((off + 1)) "$bz" | ${unpack%%:*} >"$work/vmlinux" 2>/dev/null || true  # trailing bytes
    if [ "$(head -c 4 "$work/vmlinux" | od -An -c | tr -d ' ')" = '177ELF' ]; then
      mv "$work/vmlinux" "$work/kernel"
      break
    fi
  done
fi
printf 'script %s\nkernel %s %s\n' "$self_hash" "$pkg" "$version" >"$work/stamp"

mv -f "$work/kernel" "$dir/kernel"
mv -f "$work/initramfs.gz" "$dir/initramfs.gz"
mv -f "$work/stamp" "$stamp"
echo "prepare.sh: built the VM for kernel $pkg $version in $dir" >&2
