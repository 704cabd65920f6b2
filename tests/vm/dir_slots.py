#!/usr/bin/env python3
"""Prints the slot table of FAT32 or exFAT folders, read from the image itself.

Usage: dir_slots.py IMG PATH...   (PATH "/"-separated from the root)
Each entry is shown as [first-last]NAME (a folder with a trailing "/"), a run of
free slots as [first-last]~, the unused rest as [first..]end. FAT subfolders
begin with "." and ".."; exFAT's root entries for the bitmap, up-case table and
label are left out but counted.
"""
import struct, sys

def u16(b, o): return struct.unpack_from('<H', b, o)[0]
def u32(b, o): return struct.unpack_from('<I', b, o)[0]
def u64(b, o): return struct.unpack_from('<Q', b, o)[0]

class Img:
    def __init__(self, path):
        self.f = open(path, 'rb')
        bs = self.read(0, 512)
        self.exfat = bs[3:11] == b'EXFAT   '
        if self.exfat:
            self.bps = 1 << bs[108]; self.spc = 1 << bs[109]
            self.fat = u32(bs, 80) * self.bps; self.heap = u32(bs, 88) * self.bps
            self.root = u32(bs, 96)
        else:
            self.bps = u16(bs, 11); self.spc = bs[13]
            res = u16(bs, 14); nf = bs[16]; fsz = u32(bs, 36)
            self.fat = res * self.bps; self.heap = (res + nf * fsz) * self.bps
            self.root = u32(bs, 44)
        self.cs = self.bps * self.spc
    def read(self, off, n):
        self.f.seek(off); return self.f.read(n)
    def chain(self, c, contiguous_len=None):
        if contiguous_len is not None:
            n = (contiguous_len + self.cs - 1) // self.cs
            return list(range(c, c + n))
        out = []
        while 2 <= c < 0x0FFFFFF7:
            out.append(c)
            c = u32(self.read(self.fat + 4 * c, 4), 0)
            if not self.exfat: c &= 0x0FFFFFFF
        return out
    def dirbytes(self, clusters):
        return b''.join(self.read(self.heap + (c - 2) * self.cs, self.cs) for c in clusters)

def fat_entries(img, data):
    """[(first, last, name or None for free, kind)]"""
    out = []; lfn = []; start = None
    for i in range(len(data) // 32):
        e = data[32*i:32*i+32]
        if e[0] == 0:
            out.append((i, len(data)//32 - 1, None, 'end')); break
        if e[0] == 0xE5:
            out.append((i, i, None, 'free')); lfn = []; start = None; continue
        if e[11] == 0x0F:
            if start is None: start = i
            part = e[1:11] + e[14:26] + e[28:32]
            lfn.append(part)
            continue
        if e[11] & 0x08 and not e[11] & 0x10:
            out.append((i, i, '<label>', 'label')); lfn = []; start = None; continue
        if lfn:
            raw = b''.join(reversed(lfn))
            name = raw.decode('utf-16-le', 'replace').split('\x00')[0]
        else:
            base = e[0:8].decode('latin-1').rstrip(); ext = e[8:11].decode('latin-1').rstrip()
            if e[12] & 0x08: base = base.lower()
            if e[12] & 0x10: ext = ext.lower()
            name = base + ('.' + ext if ext else '')
        clus = (u16(e, 20) << 16) | u16(e, 26)
        out.append((start if start is not None else i, i, name, 'dir' if e[11] & 0x10 else 'file', clus, None))
        lfn = []; start = None
    return out

def exfat_entries(img, data):
    out = []; i = 0; n = len(data) // 32
    while i < n:
        t = data[32*i]
        if t == 0:
            out.append((i, n - 1, None, 'end')); break
        if t == 0x85:
            sec = data[32*i+1]
            attr = u16(data, 32*i+4)
            st = data[32*(i+1):32*(i+2)]
            nl = st[3]; flags = st[1]; clus = u32(st, 20); ln = u64(st, 24)
            name = b''.join(data[32*(i+2+k)+2:32*(i+2+k)+32] for k in range(sec - 1)).decode('utf-16-le', 'replace')[:nl]
            out.append((i, i + sec, name, 'dir' if attr & 0x10 else 'file', clus, ln if flags & 2 else None))
            i += sec + 1; continue
        if t < 0x80:
            out.append((i, i, None, 'free')); i += 1; continue
        kinds = {0x81: '<bitmap>', 0x82: '<upcase>', 0x83: '<label>', 0xA0: '<guid>'}
        out.append((i, i, kinds.get(t, '<%02x>' % t), 'meta')); i += 1
    return out

def entries(img, clus, contiguous_len=None):
    data = img.dirbytes(img.chain(clus, contiguous_len))
    return exfat_entries(img, data) if img.exfat else fat_entries(img, data)

def lookup(img, path):
    clus, ln = img.root, None
    for part in [p for p in path.split('/') if p]:
        for e in entries(img, clus, ln):
            if e[2] == part and e[3] == 'dir':
                clus, ln = e[4], e[5]; break
        else:
            sys.exit('no folder %s' % part)
    return clus, ln

def show(img, path):
    clus, ln = lookup(img, path)
    es = entries(img, clus, ln)
    # Merge runs of free slots.
    parts = []; run = None
    for e in es:
        if e[3] in ('free',):
            run = [e[0], e[1]] if run is None else [run[0], e[1]]; continue
        if run: parts.append('[%s]~' % (run[0] if run[0] == run[1] else '%d-%d' % tuple(run))); run = None
        if e[3] == 'end': parts.append('[%d..]end' % e[0]); continue
        if e[3] == 'meta' or e[3] == 'label': continue
        rng = str(e[0]) if e[0] == e[1] else '%d-%d' % (e[0], e[1])
        parts.append('[%s]%s%s' % (rng, e[2], '/' if e[3] == 'dir' else ''))
    if run: parts.append('[%d-%d]~' % tuple(run))
    return ' '.join(parts)

if __name__ == '__main__':
    img = Img(sys.argv[1])
    for p in sys.argv[2:]:
        print('slots %s: %s' % (p, show(img, p)))
