// The POSIX back end's locale name for the interface: the override, then the
// variables in gettext's order, the first that is set and not empty.
#include "platform/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <map>
#include <optional>
#include <string>

namespace {

const char* const kVariables[] = {"QELVO_LANG", "LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG", "LC_COLLATE"};

// Sets exactly the given variables of kVariables for its lifetime.
class Environment {
 public:
  explicit Environment(const std::map<std::string, std::string>& values) {
    for (const char* name : kVariables) {
      const char* old = std::getenv(name);
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
      const auto it = values.find(name);
      if (it == values.end()) {
        unsetenv(name);
      } else {
        setenv(name, it->second.c_str(), 1);
      }
    }
  }
  ~Environment() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

std::string LocaleName() {
  char name[64];
  InterfaceLocaleName(name, sizeof name);
  return name;
}

TEST(InterfaceLocalePosix, TheOverrideThenTheFirstVariableThatIsSet) {
  struct Case {
    std::map<std::string, std::string> values;
    std::string name;
  };
  const Case cases[] = {
      {{}, ""},
      {{{"LANG", "en_US.UTF-8"}}, "en_US.UTF-8"},
      {{{"LANG", "en_US.UTF-8"}, {"LC_MESSAGES", "ja_JP.UTF-8"}}, "ja_JP.UTF-8"},
      {{{"LC_MESSAGES", "ja_JP.UTF-8"}, {"LC_ALL", "C"}}, "C"},
      {{{"LC_ALL", "C"}, {"LANGUAGE", "en_GB:en"}}, "en_GB:en"},
      {{{"LANGUAGE", "en_GB:en"}, {"QELVO_LANG", "ja"}}, "ja"},
      {{{"LANGUAGE", ""}, {"LC_ALL", ""}, {"LANG", "de_DE.UTF-8"}}, "de_DE.UTF-8"},  // empty is unset
      {{{"QELVO_LANG", ""}, {"LANG", "C.UTF-8"}}, "C.UTF-8"},
      {{{"LC_COLLATE", "en_US.UTF-8"}}, ""},  // the collation is not the interface's language
  };
  for (const Case& c : cases) {
    Environment environment(c.values);
    EXPECT_EQ(LocaleName(), c.name) << "expected " << c.name;
  }
}

TEST(InterfaceLocalePosix, ALongNameIsCutToTheBuffer) {
  const std::map<std::string, std::string> values = {{"LANG", "en_US.UTF-8"}};
  Environment environment(values);
  char name[6];
  std::fill(std::begin(name), std::end(name), 'x');
  InterfaceLocaleName(name, sizeof name);
  EXPECT_EQ(std::string(name), "en_US");
  InterfaceLocaleName(name, 0);  // nothing written
  EXPECT_EQ(std::string(name), "en_US");
}

}  // namespace
