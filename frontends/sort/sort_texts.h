// qelvo-sort's catalogue texts as the UTF-8 it prints.
#pragma once
#include <cstdint>
#include <string>

#include "app/texts.h"

std::string Utf8(const std::u16string& text);
std::string Utf8(const char16_t* text);
// The catalogue text id with up to four texts put in for its %s.
std::string Told(TextId id, const std::u16string& a = u"", const std::u16string& b = u"",
                 const std::u16string& c = u"", const std::u16string& d = u"");
// The catalogue text id with two numbers put in for its %i.
std::string Counted(TextId id, int32_t first, int32_t second = 0);
