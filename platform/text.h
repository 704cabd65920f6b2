// Text services: locale-aware comparison, the ANSI code page, bounded formatting.
// Strings are UTF-16 (char16_t), zero-terminated, in fixed buffers (kMaxName for
// a name, kMaxPath for a path or a text that holds one).
#pragma once
#include <cstdint>

// Buffer bounds in UTF-16 units, terminator included.
// A name: FAT, exFAT and NTFS hold at most 255 units, Linux's own file
// systems 255 bytes (never more units than bytes).
constexpr int kMaxName = 256;
// A path: Linux refuses one of 4,096 bytes or more (PATH_MAX), and no unit
// takes less than a byte. Windows reaches past MAX_PATH (260) through the
// long form (\\?\) that the back end gives to such a path. What is deeper
// cannot be loaded and is named as such.
constexpr int kMaxPath = 4096;

// Locale-aware, case-sensitive comparison with the word-sort rule (hyphen and
// apostrophe weigh less than other characters). Negative, zero or positive;
// zero only for strings that are equal (canonically equivalent).
int CompareText(const char16_t* a, const char16_t* b);
// The same ignoring case.
int CompareTextIgnoreCase(const char16_t* a, const char16_t* b);
// CompareText with runs of digits compared by their value ("2" before "10"),
// full-width digits included.
int CompareTextNumeric(const char16_t* a, const char16_t* b);

// Converts bytes in the ANSI code page to UTF-16. srcBytes == -1 means the
// source is zero-terminated and the terminator is converted too. Returns the
// number of units written, or 0 when the result does not fit dstUnits (or on
// any other failure); never writes more than dstUnits units.
int AnsiToWide(const char* src, int srcBytes, char16_t* dst, int dstUnits);
// Converts srcUnits UTF-16 units to the ANSI code page (no terminator added).
// Returns the number of bytes written, or 0 when a character has no form of
// its own in the code page (no best-fit stand-in is taken), when the result
// does not fit dstBytes, or on any other failure.
int WideToAnsi(const char16_t* src, int srcUnits, char* dst, int dstBytes);

// Bounded formatting: "%s" takes a const char16_t*, "%i" and "%d" an int,
// "%%" is a percent sign. Returns the length written (terminator excluded),
// or -1 when the result would not fit in units (terminator included); then
// out holds an empty string. Never writes past out[units - 1].
int FormatText(char16_t* out, int units, const char16_t* format, ...);

// The locale name that the interface's language follows, zero-terminated in
// out (cut to bytes - 1): QELVO_LANG when it is set; otherwise POSIX: the first
// of LANGUAGE, LC_ALL, LC_MESSAGES, LANG that is set; Windows: the user's UI
// language ("ja-JP"). "" when nothing names one.
void InterfaceLocaleName(char* out, int bytes);

// Plain helpers.
int TextLength(const char16_t* s);
// Copies at most units - 1 units and terminates (lstrcpyn). Returns 1 when
// the whole of src fitted, 0 when it was cut.
int CopyText(char16_t* dst, int units, const char16_t* src);
int TextEqual(const char16_t* a, const char16_t* b);  // exact, unit by unit
