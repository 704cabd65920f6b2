#!/usr/bin/env python3
"""Prints the attribute byte and the modification stamp of every entry of
FAT32 or exFAT folders, read from the image itself (dir_slots.py's reader).

Usage: entry_stamps.py IMG PATH...   (PATH "/"-separated from the root)
Each entry is a line: STAMP<TAB>PATH<TAB>NAME<TAB>ATTRIBUTES<TAB>MODIFIED, the
attributes as two hex digits (FAT: its byte; exFAT: the low byte of its
field), the modification stamp as the raw on-disk fields in hex (FAT: date,
time; exFAT: timestamp, 10 ms, UTC offset).
"""
import os, sys
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dir_slots import Img, lookup, u16, u32

def fat_stamps(data):
    lfn = []
    for i in range(len(data) // 32):
        e = data[32*i:32*i+32]
        if e[0] == 0: return
        if e[0] == 0xE5: lfn = []; continue
        if e[11] == 0x0F: lfn.append(e[1:11] + e[14:26] + e[28:32]); continue
        if e[11] & 0x08: lfn = []; continue
        if lfn:
            name = b''.join(reversed(lfn)).decode('utf-16-le', 'replace').split('\x00')[0]
        else:
            base = e[0:8].decode('latin-1').rstrip(); ext = e[8:11].decode('latin-1').rstrip()
            if e[12] & 0x08: base = base.lower()
            if e[12] & 0x10: ext = ext.lower()
            name = base + ('.' + ext if ext else '')
        lfn = []
        if name in ('.', '..'): continue
        yield name, e[11], '%04x:%04x' % (u16(e, 24), u16(e, 22))

def exfat_stamps(data):
    i = 0; n = len(data) // 32
    while i < n:
        t = data[32*i]
        if t == 0: return
        if t != 0x85: i += 1; continue
        e = data[32*i:32*i+32]
        sec = e[1]; st = data[32*(i+1):32*(i+2)]; nl = st[3]
        name = b''.join(data[32*(i+2+k)+2:32*(i+2+k)+32] for k in range(sec - 1)).decode('utf-16-le', 'replace')[:nl]
        yield name, u16(e, 4) & 0xFF, '%08x:%02x:%02x' % (u32(e, 12), e[21], e[23])
        i += sec + 1

if __name__ == '__main__':
    img = Img(sys.argv[1])
    for path in sys.argv[2:]:
        clus, ln = lookup(img, path)
        data = img.dirbytes(img.chain(clus, ln))
        for name, attr, stamp in (exfat_stamps(data) if img.exfat else fat_stamps(data)):
            print('STAMP\t%s\t%s\t%02x\t%s' % (path, name, attr, stamp))
