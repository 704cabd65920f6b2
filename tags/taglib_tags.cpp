// TagLib reads the file through a stream over the file services, never by
// itself: the same opening rules, failures and paths as the MP3 readers.
#include "tags/taglib_tags.h"

#include <taglib/asffile.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/id3v1tag.h>
#include <taglib/infotag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/oggflacfile.h>
#include <taglib/opusfile.h>
#include <taglib/speexfile.h>
#include <taglib/tiostream.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

#include <algorithm>
#include <cstring>

#include "platform/fs.h"
#include "tags/audio_format.h"

namespace {

// A read-only TagLib stream over one file opened by the file services. Its
// length comes from the entry's information, read before the file is opened
// (Windows opens it without sharing).
class PortStream : public TagLib::IOStream {
 public:
  PortStream(FileHandle file, long length) : file_(file), length_(length) {}
  TagLib::FileName name() const override { return ""; }
  TagLib::ByteVector readBlock(unsigned long length) override {
    if (position_ >= length_ || length == 0) return TagLib::ByteVector();
    const unsigned long wanted = std::min<unsigned long>(length, static_cast<unsigned long>(length_ - position_));
    TagLib::ByteVector block(static_cast<unsigned int>(wanted), 0);
    uint32_t got = 0;
    if (!fileServices->ReadFile(file_, block.data(), static_cast<uint32_t>(wanted), &got)) got = 0;
    block.resize(got);
    position_ += got;
    return block;
  }
  void writeBlock(const TagLib::ByteVector&) override {}
  void insert(const TagLib::ByteVector&, unsigned long, unsigned long) override {}
  void removeBlock(unsigned long, unsigned long) override {}
  bool readOnly() const override { return true; }
  bool isOpen() const override { return file_ != nullptr; }
  void seek(long offset, Position from) override {
    const long base = from == Beginning ? 0 : from == Current ? position_ : length_;
    const long target = base + offset;
    if (target < 0) return;  // as a file does: the position stays
    if (fileServices->SeekFile(file_, target, 0)) position_ = target;
  }
  long tell() const override { return position_; }
  long length() override { return length_; }
  void truncate(long) override {}

 private:
  FileHandle file_;
  long length_;
  long position_ = 0;
};

// The first four UTF-16 units of a date text, trailing spaces dropped, as
// the MP3 reader takes a year frame's text.
void StoreYear(const TagLib::String& text, char16_t* year) {
  const TagLib::ByteVector units = text.data(TagLib::String::UTF16LE);
  int k = 0;
  for (; k < 4 && 2 * k + 1 < static_cast<int>(units.size()); ++k) {
    const char16_t unit = static_cast<char16_t>(static_cast<uint8_t>(units[2 * k]) |
                                                static_cast<uint8_t>(units[2 * k + 1]) << 8);
    if (unit == 0) break;
    year[k] = unit;
  }
  year[k] = 0;
  while (k > 0 && year[k - 1] == u' ') year[--k] = 0;
}

// The number a text starts with ("3", "3/12", " 7"); 0 when none.
int32_t LeadingNumber(const TagLib::String& text) {
  int32_t value = 0;
  bool digits = false;
  for (unsigned int i = 0; i < text.size(); ++i) {
    const wchar_t unit = text[i];
    if (unit == L' ' && !digits) continue;
    if (unit < L'0' || unit > L'9' || value > 99999) break;
    value = value * 10 + static_cast<int32_t>(unit - L'0');
    digits = true;
  }
  return value;
}

void TakeYear(const TagLib::String& text, AudioTags* tags) {
  if (tags->year[0] == 0) StoreYear(text, tags->year);
}
// A number the MP3 reader could give (1 to 999,999); anything else counts as none.
constexpr int64_t kLargestNumber = 999999;
bool Plausible(int64_t number) { return number > 0 && number <= kLargestNumber; }

void TakeTrack(int64_t track, AudioTags* tags) {
  if (tags->number.track == 0 && Plausible(track)) tags->number.track = static_cast<int32_t>(track);
}
void TakeDisc(int64_t disc, AudioTags* tags) {
  if (tags->number.disc == 0 && Plausible(disc)) tags->number.disc = static_cast<int32_t>(disc);
}

// Xiph comments (FLAC, Vorbis, Opus): DATE, else YEAR; TRACKNUMBER and
// DISCNUMBER ("3" or "3/12").
void ReadXiph(const TagLib::Ogg::XiphComment* comment, AudioTags* tags) {
  if (!comment) return;
  const TagLib::Ogg::FieldListMap& fields = comment->fieldListMap();
  for (const char* key : {"DATE", "YEAR"}) {
    const auto field = fields.find(key);
    if (field != fields.end() && !field->second.isEmpty()) TakeYear(field->second.front(), tags);
  }
  const auto track = fields.find("TRACKNUMBER");
  if (track != fields.end() && !track->second.isEmpty()) TakeTrack(LeadingNumber(track->second.front()), tags);
  const auto disc = fields.find("DISCNUMBER");
  if (disc != fields.end() && !disc->second.isEmpty()) TakeDisc(LeadingNumber(disc->second.front()), tags);
}

// An ID3v2 tag inside another format (a WAV file's "id3 " chunk, a FLAC
// file's leading tag): the recording time or year frame, TRCK, TPOS.
void ReadId3v2(const TagLib::ID3v2::Tag* tag, AudioTags* tags) {
  if (!tag) return;
  const TagLib::ID3v2::FrameListMap& frames = tag->frameListMap();
  for (const char* id : {"TDRC", "TYER"}) {
    const auto frame = frames.find(id);
    if (frame != frames.end() && !frame->second.isEmpty()) TakeYear(frame->second.front()->toString(), tags);
  }
  const auto track = frames.find("TRCK");
  if (track != frames.end() && !track->second.isEmpty()) TakeTrack(LeadingNumber(track->second.front()->toString()), tags);
  const auto disc = frames.find("TPOS");
  if (disc != frames.end() && !disc->second.isEmpty()) TakeDisc(LeadingNumber(disc->second.front()->toString()), tags);
}

// MP4: ©day, trkn and disk (number pairs).
void ReadMp4(PortStream& stream, AudioTags* tags) {
  TagLib::MP4::File file(&stream, false);
  if (!file.isValid() || !file.tag()) return;
  const TagLib::MP4::Tag* tag = file.tag();
  if (tag->contains("\251day")) {
    const TagLib::StringList texts = tag->item("\251day").toStringList();
    if (!texts.isEmpty()) TakeYear(texts.front(), tags);
  }
  if (tag->contains("trkn")) TakeTrack(tag->item("trkn").toIntPair().first, tags);
  if (tag->contains("disk")) TakeDisc(tag->item("disk").toIntPair().first, tags);
}

// An ASF attribute as a number: a DWORD, QWORD or WORD, or a text that starts with one.
int32_t AttributeNumber(const TagLib::ASF::Attribute& attribute) {
  switch (attribute.type()) {
    case TagLib::ASF::Attribute::DWordType: return static_cast<int32_t>(std::min(attribute.toUInt(), 999999u));
    case TagLib::ASF::Attribute::QWordType:
      return static_cast<int32_t>(std::min<unsigned long long>(attribute.toULongLong(), 999999ull));
    case TagLib::ASF::Attribute::WordType: return attribute.toUShort();
    case TagLib::ASF::Attribute::UnicodeType: return LeadingNumber(attribute.toString());
    default: return 0;
  }
}

// ASF (WMA): WM/Year, WM/TrackNumber (else the zero-based WM/Track), WM/PartOfSet.
void ReadAsf(PortStream& stream, AudioTags* tags) {
  TagLib::ASF::File file(&stream, false);
  if (!file.isValid() || !file.tag()) return;
  const TagLib::ASF::AttributeListMap& attributes = file.tag()->attributeListMap();
  const auto year = attributes.find("WM/Year");
  if (year != attributes.end() && !year->second.isEmpty()) {
    const TagLib::ASF::Attribute& value = year->second.front();
    if (value.type() == TagLib::ASF::Attribute::UnicodeType) {
      TakeYear(value.toString(), tags);
    } else if (AttributeNumber(value) > 0) {  // some writers store the year as a number
      TakeYear(TagLib::String::number(AttributeNumber(value)), tags);
    }
  }
  const auto track = attributes.find("WM/TrackNumber");
  if (track != attributes.end() && !track->second.isEmpty()) TakeTrack(AttributeNumber(track->second.front()), tags);
  const auto zeroBased = attributes.find("WM/Track");
  if (zeroBased != attributes.end() && !zeroBased->second.isEmpty())
    TakeTrack(static_cast<int64_t>(AttributeNumber(zeroBased->second.front())) + 1, tags);
  const auto disc = attributes.find("WM/PartOfSet");
  if (disc != attributes.end() && !disc->second.isEmpty()) TakeDisc(AttributeNumber(disc->second.front()), tags);
}

void ReadFlac(PortStream& stream, AudioTags* tags) {
  TagLib::FLAC::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), false);
  if (!file.isValid()) return;
  if (file.hasXiphComment()) ReadXiph(file.xiphComment(), tags);
  if (file.hasID3v2Tag()) ReadId3v2(file.ID3v2Tag(), tags);
}

// An Ogg file holds one of several codecs; each is told by its first packet.
void ReadOgg(PortStream& stream, AudioTags* tags) {
  if (TagLib::Ogg::Vorbis::File::isSupported(&stream)) {
    TagLib::Ogg::Vorbis::File file(&stream, false);
    if (file.isValid()) ReadXiph(file.tag(), tags);
  } else if (TagLib::Ogg::Opus::File::isSupported(&stream)) {
    TagLib::Ogg::Opus::File file(&stream, false);
    if (file.isValid()) ReadXiph(file.tag(), tags);
  } else if (TagLib::Ogg::FLAC::File::isSupported(&stream)) {
    TagLib::Ogg::FLAC::File file(&stream, false);
    if (file.isValid()) ReadXiph(file.tag(), tags);
  } else if (TagLib::Ogg::Speex::File::isSupported(&stream)) {
    TagLib::Ogg::Speex::File file(&stream, false);
    if (file.isValid()) ReadXiph(file.tag(), tags);
  }
}

// RIFF WAVE: the "id3 " chunk first, then the INFO list (ICRD; IPRT or ITRK).
void ReadWav(PortStream& stream, AudioTags* tags) {
  TagLib::RIFF::WAV::File file(&stream, false);
  if (!file.isValid()) return;
  if (file.hasID3v2Tag()) ReadId3v2(file.ID3v2Tag(), tags);
  if (!file.hasInfoTag()) return;
  const TagLib::RIFF::Info::Tag* info = file.InfoTag();
  const TagLib::String date = info->fieldText("ICRD");
  if (!date.isEmpty()) TakeYear(date, tags);
  for (const char* id : {"IPRT", "ITRK"}) {
    const TagLib::String track = info->fieldText(id);
    if (!track.isEmpty()) TakeTrack(LeadingNumber(track), tags);
  }
}

// MP3 as TagLib reads it, kept only to measure it against the program's own
// readers: the ID3v2 tag, else the ID3v1 year; ID3v1.1's track when no other.
void ReadMpeg(PortStream& stream, AudioTags* tags) {
  TagLib::MPEG::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), false);
  if (!file.isValid()) return;
  if (file.hasID3v2Tag()) ReadId3v2(file.ID3v2Tag(), tags);
  if (!file.hasID3v1Tag()) return;
  const TagLib::ID3v1::Tag* v1 = file.ID3v1Tag();
  if (!file.hasID3v2Tag() && v1->year() > 0) TakeYear(TagLib::String::number(static_cast<int>(v1->year())), tags);
  TakeTrack(static_cast<int32_t>(v1->track()), tags);
}

bool ReadFormat(PortStream& stream, int32_t format, AudioTags* tags) {
  switch (format) {
    case kMp3Audio: ReadMpeg(stream, tags); return true;
    case kAacAudio:
      if (!TagLib::MP4::File::isSupported(&stream)) return false;
      stream.seek(0, TagLib::IOStream::Beginning);
      ReadMp4(stream, tags);
      return true;
    case kMp4Audio: ReadMp4(stream, tags); return true;
    case kAsfAudio: ReadAsf(stream, tags); return true;
    case kFlacAudio: ReadFlac(stream, tags); return true;
    case kOggAudio: ReadOgg(stream, tags); return true;
    case kOpusAudio: {
      TagLib::Ogg::Opus::File file(&stream, false);
      if (file.isValid()) ReadXiph(file.tag(), tags);
      return true;
    }
    case kWavAudio: ReadWav(stream, tags); return true;
    default: return false;
  }
}

}  // namespace

int32_t ReadTagLibTags(const char16_t* path, int32_t format, AudioTags* tags) {
  *tags = AudioTags{};
  EntryInfo info{};
  if (!fileServices->ReadEntryInfo(path, &info) || info.size > 0x7FFFFFFFu) return 0;
  FileHandle file = fileServices->OpenRead(path);
  if (!file) return 0;
  bool read = false;
  try {
    PortStream stream(file, static_cast<long>(info.size));
    read = ReadFormat(stream, format, tags);
  } catch (...) {
    // A tag too damaged for TagLib (or memory it cannot have): no year, no number.
    *tags = AudioTags{};
  }
  fileServices->CloseFile(file);
  return read ? 1 : 0;
}
