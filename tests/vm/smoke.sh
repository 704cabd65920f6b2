#!/usr/bin/env bash
# Proves the VM rig on both kernel drivers: entries made and deleted through
# the kernel's vfat and exfat are read back on the host by readers that are not
# the kernel (fatsort, fsck). Usage: smoke.sh   (QELVO_VM_DIR as for run.sh)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export LC_ALL=C.UTF-8
for tool in mkfs.fat mkfs.exfat fsck.fat fsck.exfat fatsort; do
  command -v "$tool" >/dev/null || { echo "smoke.sh: no $tool (install-deps.sh core)" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/qelvo-smoke.XXXXXX")
trap 'rm -rf "$work"' EXIT
truncate -s 64M "$work/fat.img" "$work/exfat.img"
mkfs.fat -F 32 "$work/fat.img" >/dev/null
mkfs.exfat "$work/exfat.img" >/dev/null

long="a とても長い名前の曲 number one.mp3"
expected=("b 曲.mp3" "$long" "c.mp3" "d フォルダ")

cat >"$work/guest.sh" <<EOF
set -e
fill() {  # DEV TYPE OPTIONS: the entries in order, one deleted, listed, unmounted
  mkdir -p /mnt/x
  mount -t "\$2" -o "\$3" "\$1" /mnt/x
  cd /mnt/x
  for name in "b 曲.mp3" deleted.mp3 "$long" c.mp3; do echo "\$name" >"\$name"; done
  mkdir "d フォルダ"
  rm deleted.mp3
  echo "== \$2 same mount"; ls -f | grep -v '^\.\.\?\$'
  cd /; umount /mnt/x
  mount -t "\$2" -o "\$3,ro" "\$1" /mnt/x
  echo "== \$2 fresh mount"; ls -f /mnt/x | grep -v '^\.\.\?\$'
  umount /mnt/x
}
fill /dev/vda vfat utf8
fill /dev/vdb exfat iocharset=utf8
EOF

start=$(date +%s%N)
bash "$here/run.sh" --image "$work/fat.img" --image "$work/exfat.img" -- "$work/guest.sh" >"$work/out" || {
  cat "$work/out"
  echo "smoke.sh: the VM run failed" >&2
  exit 1
}
end=$(date +%s%N)
cat "$work/out"

passed=0 failed=0
check() {  # WHAT EXPECTED ACTUAL
  if [ "$2" = "$3" ]; then
    passed=$((passed + 1))
    echo "ok: $1"
  else
    failed=$((failed + 1))
    printf 'FAILED: %s\n  expected: %s\n  actual:   %s\n' "$1" "$2" "$3"
  fi
}
want=$(printf '%s\n' "${expected[@]}")
section() { sed -n "/^== $1\$/,/^==/p" "$work/out" | grep -v '^=='; }

for fs in vfat exfat; do
  check "$fs: listing on the same mount" "$want" "$(section "$fs same mount")"
  check "$fs: listing on a fresh mount" "$want" "$(section "$fs fresh mount")"
done
# fatsort -l prints the root folder's entries, in on-disk order, after a "/" line (it
# warns that the C locale has no multibyte characters even under C.UTF-8).
root_entries() { fatsort -l "$1" 2>>"$work/fatsort.err" | sed -n '/^\/$/,/^$/p' | sed '1d;/^$/d'; }
check "fat: fatsort -l order" "$want" "$(root_entries "$work/fat.img")"
# fatsort garbles exFAT names over 15 characters with non-ASCII in them: compare the others.
check "exfat: fatsort -l order of the short names" "$(printf '%s\n' "${expected[@]}" | grep -vxF "$long")" \
  "$(root_entries "$work/exfat.img" | grep -v 'number one\|nber one')"
check "exfat: fatsort -l entry count" 4 "$(root_entries "$work/exfat.img" | wc -l)"
check "fat: fsck.fat -n" 0 "$(fsck.fat -n "$work/fat.img" >"$work/fsck" 2>&1; echo $?)"
check "exfat: fsck.exfat -n" 0 "$(fsck.exfat -n "$work/exfat.img" >>"$work/fsck" 2>&1; echo $?)"
[ "$failed" -eq 0 ] || cat "$work/fsck"

ms=$(((end - start) / 1000000))
printf 'smoke.sh: boot and script took %d.%03d s\n' $((ms / 1000)) $((ms % 1000))
echo "smoke: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
