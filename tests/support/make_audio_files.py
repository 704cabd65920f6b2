#!/usr/bin/python3
"""Makes small real audio files of every format the program reads tags from.

Usage: make_audio_files.py FOLDER. The audio comes from ffmpeg (a few
milliseconds of silence), the tags from ffmpeg's muxers or from mutagen,
neither of which is the reader under test. The tests that use the files hold
the expected year, track and disc of each name; a file that cannot be made
fails the script (exit 1) with the reason.
"""
import os
import shutil
import subprocess
import sys

from mutagen.asf import ASF, ASFDWordAttribute, ASFUnicodeAttribute
from mutagen.id3 import ID3, TDRC, TIT2, TPOS, TRCK, TYER
from mutagen.wave import WAVE

TITLE = "夜の歌"  # every tagged file carries a Japanese title


def ffmpeg(out, codec_args, metadata=(), rate=8000):
    command = ["ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
               f"anullsrc=r={rate}:cl=mono", "-t", "0.05", "-fflags", "+bitexact",
               "-map_metadata", "-1"]
    for key, value in metadata:
        command += ["-metadata", f"{key}={value}"]
    subprocess.run(command + codec_args + [out], check=True)


def tags(date=None, track=None, disc=None, year_key="date"):
    found = [("title", TITLE)]
    if date:
        found.append((year_key, date))
    if track:
        found.append(("track", track))
    if disc:
        found.append(("disc", disc))
    return found


def id3_tag(path, version, date, track, disc=None):
    tag = ID3()
    tag.add(TIT2(encoding=1, text=TITLE))
    tag.add(TYER(encoding=0, text=date) if version == 3 else TDRC(encoding=3, text=date))
    tag.add(TRCK(encoding=0, text=track))
    if disc:
        tag.add(TPOS(encoding=0, text=disc))
    return tag


def damage(path, marker, offset, replacement):
    """Overwrites bytes at offset from the first occurrence of marker."""
    data = bytearray(open(path, "rb").read())
    at = data.find(marker)
    if at < 0:
        raise SystemExit(f"make_audio_files: {marker!r} not found in {path}")
    data[at + offset:at + offset + len(replacement)] = replacement
    open(path, "wb").write(bytes(data))


def main(folder):
    os.makedirs(folder, exist_ok=True)
    at = lambda name: os.path.join(folder, name)

    # MP4 (.m4a): ©day, trkn "3/12", disk "2/2".
    ffmpeg(at("03 夜.m4a"), ["-c:a", "aac"], tags("2004-05-01", "3/12", "2/2"))
    # An MP4 file named .aac, and raw AAC (ADTS) with an ID3v2.3 tag in front.
    ffmpeg(at("mp4.aac"), ["-c:a", "aac", "-f", "ipod"], tags("1998", "5"))
    ffmpeg(at("raw.aac"), ["-c:a", "aac", "-f", "adts"])
    id3_tag(at("raw.aac"), 3, "1987", "7/9").save(at("raw.aac"), v2_version=3)

    # ASF (.wma): WM/Year and WM/TrackNumber as texts ("4/10") or as DWORDs, WM/PartOfSet.
    for name, year, track, disc in (("w.wma", ASFUnicodeAttribute("2011"), ASFUnicodeAttribute("4/10"), "1/2"),
                                    ("dword.wma", ASFDWordAttribute(2012), ASFDWordAttribute(6), None)):
        ffmpeg(at(name), ["-c:a", "wmav2"], [("title", TITLE)])
        asf = ASF(at(name))
        asf["WM/Year"] = [year]
        asf["WM/TrackNumber"] = [track]
        if disc:
            asf["WM/PartOfSet"] = [ASFUnicodeAttribute(disc)]
        asf.save()

    # FLAC, Ogg Vorbis, Opus: Xiph comments DATE or YEAR, TRACKNUMBER, DISCNUMBER.
    ffmpeg(at("f.flac"), [], tags("1999", "3/12", "1"))
    ffmpeg(at("v.ogg"), ["-c:a", "libvorbis"], tags("1977", "8", year_key="YEAR"))
    ffmpeg(at("o.opus"), ["-c:a", "libopus"], tags("2020-01-01", "2/5", "1/1"), rate=48000)
    ffmpeg(at("opus.ogg"), ["-c:a", "libopus", "-f", "ogg"], tags("2021", "9"), rate=48000)

    # WAV: the INFO list (ICRD, IPRT) as ffmpeg writes it; an "id3 " chunk as mutagen writes it.
    ffmpeg(at("info.wav"), [], tags("1995", "11"))
    ffmpeg(at("id3.wav"), [])
    wave = WAVE(at("id3.wav"))
    wave.add_tags()
    for frame in id3_tag(at("id3.wav"), 4, "2001", "12/12", "2").values():
        wave.tags.add(frame)
    wave.save()

    # No tag at all.
    ffmpeg(at("untagged.flac"), [])
    ffmpeg(at("untagged.m4a"), ["-c:a", "aac"])
    # Damaged tags: an MP4 item whose size runs past its parent, a FLAC comment
    # block longer than the file, an Ogg file cut inside its comment page.
    shutil.copy(at("03 夜.m4a"), at("damaged.m4a"))
    damage(at("damaged.m4a"), b"ilst", -4, b"\x7f\xff\xff\xf0")
    shutil.copy(at("f.flac"), at("damaged.flac"))
    damage(at("damaged.flac"), b"ffmpeg", -4, b"\xff\xff\xff\x7f")
    data = open(at("v.ogg"), "rb").read()
    open(at("damaged.ogg"), "wb").write(data[:data.find(b"OggS", 4) + 40])
    # Files that only have the extension.
    for name in ("text.m4a", "text.wma", "text.flac", "text.ogg", "text.opus", "text.wav", "text.aac"):
        open(at(name), "w").write("not audio, only the name\n")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        raise SystemExit("usage: make_audio_files.py FOLDER")
    main(sys.argv[1])
