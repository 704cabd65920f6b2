// Writes a few valid MP3 tags, one of each kind the year reader handles, as
// seed files into the folder given as argv[1].
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/id3_bytes.h"

namespace {

using namespace id3;

// A text frame's body opens with an encoding byte; 0 means one byte per character.
const Bytes kAnsi1999 = Bytes{0} + Text("1999");
// Encoding byte 1 means UTF-16 led by a byte order mark. FE FF puts the high byte first, so 0, '2'
// is one character and the whole reads 2004.
const Bytes kUtf16BigEndian = {1, 0xFE, 0xFF, 0, '2', 0, '0', 0, '0', 0, '4'};
const Bytes kUtf16LittleEndian = {1, 0xFF, 0xFE, '2', 0, '0', 0, '0', 0, '4', 0};
const Bytes kAlbum = Frame(3, "TALB", Bytes{0} + Text("Album"));
const Bytes kPadding(16, 0);

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  // Extended header sizes count differently by version. In v23_ext6 the 6 leaves out its own four
  // bytes, so ten bytes precede the frame; v24_ext_utf16's 6 includes them, so only two bytes
  // follow the size. In v23_ext10 the header takes fourteen bytes, and its 16 equals the length of
  // kPadding.
  const std::vector<std::pair<const char*, Bytes>> seeds = {
      {"v23_ansi", Tag(3, 0, kAlbum + Frame(3, "TYER", kAnsi1999) + kPadding)},
      {"v24_tdrc", Tag(4, 0, FrameV24("APIC", Fill(200, 7)) + FrameV24("TDRC", Ansi("2003-05-06"), 0x01) + kPadding)},
      {"v24_ext_utf16", Tag(4, 0x40, Syncsafe(6) + Bytes{1, 0} + FrameV24("TDRC", kUtf16BigEndian))},
      {"v23_utf16_be", Tag(3, 0, Frame(3, "TYER", kUtf16BigEndian) + kPadding)},
      {"v23_utf16_le", Tag(3, 0, Frame(3, "TYER", kUtf16LittleEndian) + kPadding)},
      {"v22_ansi", Tag(2, 0, Frame(2, "TAL", Text("x")) + Frame(2, "TYE", kAnsi1999) + kPadding)},
      {"v23_unsync",
       Tag(3, 0x80, Unsync(Frame(3, "APIC", Bytes{0xFF, 0x00, 0xFF, 0xE0, 0xFF, 0x41}) + Frame(3, "TYER", kAnsi1999)))},
      {"v23_ext6", Tag(3, 0x40, Bytes{0, 0, 0, 6, 0, 0, 0, 0, 0, 0} + Frame(3, "TYER", kAnsi1999))},
      {"v23_ext10", Tag(3, 0x40, Bytes{0, 0, 0, 10, 0, 0, 0, 0, 0, 16, 0, 0, 0, 0} + kAlbum +
                                     Frame(3, "TYER", kAnsi1999) + kPadding)},
      {"id3v1", Bytes(200, 0xA5) + Id3v1("1975")},
      {"v24", Tag(4, 0, Frame(3, "TYER", kAnsi1999)) + Id3v1("1980")},
  };
  for (const auto& [name, bytes] : seeds) {
    std::ofstream out(folder / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // A stream that failed to open stays failed through the write, so this one check covers both.
    if (!out) return 1;
  }
  return 0;
}
