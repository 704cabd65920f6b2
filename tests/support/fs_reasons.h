// Checking the reasons the file port leaves, on either back end.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/fs.h"

// The reason's name as ASCII text, for readable failures.
inline std::string ReasonName(FsError reason) {
  const std::u16string name = FsErrorName(reason);
  return std::string(name.begin(), name.end());
}

// This thread's last reason; Other with "?" when LastFailure left it untouched.
inline FsFailure LastFailureOf(const FileServices& services) {
  FsFailure failure{FsError::Other, {u'?', 0}};
  services.LastFailure(&failure);
  return failure;
}

// One failing call, and the reason it must leave.
struct ReasonCase {
  const char* label;
  std::function<int()> call;  // nonzero: the call succeeded
  FsError reason;
};

inline void ExpectReasons(const FileServices& services, const std::vector<ReasonCase>& cases) {
  for (const ReasonCase& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(c.call(), 0);
    const FsFailure failure = LastFailureOf(services);
    EXPECT_EQ(ReasonName(failure.reason), ReasonName(c.reason));
    EXPECT_GT(std::char_traits<char16_t>::length(failure.systemText), 0u) << "the system's text";
  }
}
