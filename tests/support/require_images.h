// Skips the test, saying why, where FAT and exFAT images cannot be mounted.
#pragma once
#include <string>

#include <gtest/gtest.h>

#include "tests/support/fat_image.h"

#define REQUIRE_IMAGES()                                         \
  do {                                                           \
    std::string why;                                             \
    if (!::qelvo::test::canMountImages(&why)) GTEST_SKIP() << why; \
  } while (0)
