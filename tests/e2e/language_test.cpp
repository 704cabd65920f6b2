// The language of the texts follows the environment: the same scenario in
// Japanese (ja, C, POSIX) and in English (any other language, or QELVO_LANG=en).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/texts.h"
#include "platform/name_codec.h"
#include "platform/text.h"
#include "tests/support/fat_image.h"
#include "tests/support/require_images.h"
#include "tests/support/script_run.h"

namespace qelvo::test {
namespace {

namespace fs = std::filesystem;

// Every variable the choice reads, unset (empty counts as unset), then the case's own.
std::vector<std::string> Environment(const std::vector<std::string>& values) {
  // Each name stands here with an empty value, and a case's own entry for the same name follows
  // it, as in LANG= and then LANG=C. The cases therefore rely on the later entry winning.
  std::vector<std::string> env = {"QELVO_LANG=", "LANGUAGE=", "LC_ALL=", "LC_MESSAGES=", "LANG="};
  env.insert(env.end(), values.begin(), values.end());
  return env;
}

// env holds NAME=value entries and language is the result expected from them. The name becomes the
// suffix of the generated test's name, so it must be unique and made of letters, digits and
// underscores.
struct LanguageCase {
  const char* name;
  std::vector<std::string> env;
  InterfaceLanguage language;
};

// The mixed cases fix the precedence: LC_MESSAGES beats LANG, LANGUAGE beats LC_ALL, and
// QELVO_LANG beats LANGUAGE and LANG. The order of the rows matters too, because the drive test
// below picks its two languages by index, 0 (C) and 5 (en_US). A new row belongs after those.
const LanguageCase kCases[] = {
    {"C", {"LANG=C"}, kJapanese},
    {"C_UTF8", {"LC_ALL=C.UTF-8"}, kJapanese},
    {"POSIX", {"LANG=POSIX"}, kJapanese},
    {"nothing_set", {}, kJapanese},
    {"ja_JP", {"LANG=ja_JP.UTF-8"}, kJapanese},
    {"en_US", {"LANG=en_US.UTF-8"}, kEnglish},
    {"de_DE_messages", {"LC_MESSAGES=de_DE.UTF-8", "LANG=ja_JP.UTF-8"}, kEnglish},
    {"LANGUAGE_first", {"LANGUAGE=en_GB:en", "LC_ALL=ja_JP.UTF-8"}, kEnglish},
    {"QELVO_LANG_en", {"QELVO_LANG=en", "LANG=ja_JP.UTF-8"}, kEnglish},
    {"QELVO_LANG_ja", {"QELVO_LANG=ja", "LANGUAGE=en", "LANG=en_US.UTF-8"}, kJapanese},
};

std::string Utf8(const std::u16string& text) { return EncodeName(text); }

// The expected text comes from UiTextIn with the language named outright, so a match shows which
// language was chosen but not that the wording is right. The Japanese literals in the tests pin
// the wording.
std::string Formatted(TextId id, InterfaceLanguage language, const char16_t* first, int second = 0) {
  char16_t text[1024];
  FormatText(text, 1024, UiTextIn(id, language), first, second);
  return Utf8(text);
}

std::string Counts(TextId id, InterfaceLanguage language, int first, int second) {
  char16_t text[kMaxPath];
  FormatText(text, kMaxPath, UiTextIn(id, language), first, second);
  return Utf8(text);
}

// The ranges are UTF-16 units, so the UTF-8 text is decoded first. They cover kana with CJK
// punctuation, the ideographs, and the full-width forms. A leftover full-width colon (U+FF1A) is
// thus caught even with no kana or kanji beside it.
bool HasJapaneseCharacter(const std::string& utf8) {
  for (char16_t c : DecodeName(utf8))
    if ((c >= 0x3000 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x9FFF) || (c >= 0xFF00 && c <= 0xFFEF)) return true;
  return false;
}

// Each shown text of the run: messages, status parts and picker titles.
std::vector<std::string> ShownTexts(const ScriptResult& run) {
  std::vector<std::string> texts;
  for (const Record& r : run.records("message")) texts.push_back(unescapeText(r.at(2)));
  for (const Record& r : run.records("status")) texts.push_back(unescapeText(r.at(2)));
  for (const Record& r : run.records("picker")) texts.push_back(unescapeText(r.at(1)));
  return texts;
}

class LanguageTest : public ::testing::TestWithParam<LanguageCase> {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's folder.
    folder = fs::temp_directory_path() / ("qelvo-language-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "Album");
    // The temporary streams close at the end of their statements, so both files are complete
    // before the program is launched.
    std::ofstream(folder / "Album" / "01.mp3") << "ID3";
    std::ofstream(folder / "b.txt") << "text";
  }
  void TearDown() override { fs::remove_all(folder); }
  fs::path folder;
};

// A missing folder, a load, both pickers and the question a drive that keeps
// no order raises: every text in the chosen language, and only in it.
TEST_P(LanguageTest, MessagesStatusAndPickersSpeakTheChosenLanguage) {
  const LanguageCase& c = GetParam();
  const std::string missing = (folder / "missing").string();
  // The order of the commands fixes the indexes checked below: the missing folder gives message 0,
  // commands 100 and 104 give pickers 0 and 1, and command 101 on Album gives message 1. The
  // status is read before Album is selected, so it describes the root folder.
  const std::string script = "launch " + missing + "\nwait\nlaunch " + folder.string() +
                             "\nwait\nstatus\ncommand 100\ncommand 104\nwait\nselect Album\ncommand 101\nwait\n";
  ScriptOptions options;
  options.env = Environment(c.env);
  const ScriptResult run = runScript(script, options);
  ASSERT_EQ(run.exitCode(), 0) << run.describe();

  const InterfaceLanguage l = c.language;
  const std::u16string album = DecodeName((folder / "Album").string());
  const std::vector<Record> messages = run.records("message");
  // The sizes are asserted, not just expected, because the lines after them index into the
  // records.
  ASSERT_EQ(messages.size(), 2u) << run.describe();
  EXPECT_EQ(unescapeText(messages[0].at(2)), Formatted(kTextFolderNotFound, l, DecodeName(missing).c_str()));
  EXPECT_EQ(unescapeText(messages[1].at(2)), Formatted(kTextAskOrderNotKept, l, album.c_str()));
  // Two folders are the root itself and Album, two files are 01.mp3 and b.txt. The list part
  // counts the root's two rows, Album and b.txt, with none selected.
  EXPECT_EQ(statusText(run, 0), Counts(kTextStatusTreeCounts, l, 2, 2));
  EXPECT_EQ(statusText(run, 1), Counts(kTextStatusListCounts, l, 2, 0));
  const std::vector<Record> pickers = run.records("picker");
  ASSERT_EQ(pickers.size(), 2u) << run.describe();
  EXPECT_EQ(unescapeText(pickers[0].at(1)), Utf8(UiTextIn(kTextPickTarget, l)));
  EXPECT_EQ(unescapeText(pickers[1].at(1)),
            Formatted(kTextPickCopyDestination, l, UiTextIn(kTextPickCopyDestinationNoun, l)));

  if (l == kJapanese) {  // the program's own texts, unchanged
    EXPECT_EQ(unescapeText(messages[0].at(2)), "フォルダ " + missing + " が見つかりません　");
    EXPECT_EQ(statusText(run, 0), " フォルダ数 : 2   ファイル数 : 2");
    EXPECT_EQ(statusText(run, 1), " アイテム数 : 2   選択アイテム数 : 0");
    EXPECT_EQ(unescapeText(pickers[0].at(1)), "編集対象のドライブまたはフォルダを選択してください");
    EXPECT_EQ(unescapeText(pickers[1].at(1)),
              "コピー先フォルダを選択してください\n\n編集対象フォルダと同じフォルダは選択できません");
  } else {
    for (const std::string& text : ShownTexts(run)) EXPECT_FALSE(HasJapaneseCharacter(text)) << text;
  }
}

INSTANTIATE_TEST_SUITE_P(Environments, LanguageTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A quick save on a real exFAT drive and its outcome in the status bar, in
// both languages; the sorted order is the same in both.
TEST(LanguageOnADrive, TheSaveOutcomeSpeaksTheChosenLanguageAndTheOrderDoesNotChange) {
  REQUIRE_IMAGES();
  FatImage img = FatImage::makeExfat();
  img.mount();
  img.fill({{"F/"}, {"F/b.txt", "b"}, {"F/a.txt", "a"}, {"F/C.txt", "c"}});
  const std::string root = img.mountPoint().string();
  std::vector<std::vector<ListRow>> rowsSeen;
  for (const LanguageCase& c : {kCases[0], kCases[5]}) {
    SCOPED_TRACE(c.name);
    ScriptOptions options;
    options.env = Environment(c.env);
    const ScriptResult run =
        runScript("launch " + root + "\nwait\nselect F\ncommand 108\nwait\nrows\ncommand 101\nwait\nstatus\n", options);
    ASSERT_EQ(run.exitCode(), 0) << run.describe();
    EXPECT_TRUE(run.records("message").empty()) << run.describe();
    char16_t counts[kMaxPath], text[1024];
    FormatText(counts, kMaxPath, UiTextIn(kTextOutcomeCounts, c.language), 3, 0);  // F's three files
    // exfat-fuse's own listing is not the disk's order, but the order is read back from its device.
    FormatText(text, 1024, UiTextIn(kTextOutcomeVerified, c.language), UiTextIn(kTextOutcomeSaved, c.language),
               counts, 1);
    const std::string outcome = Utf8(text);
    EXPECT_EQ(statusText(run, 0), outcome);
    if (c.language == kJapanese) {
      EXPECT_EQ(outcome, "保存しました：3 項目（フォルダ 0）、1 個のフォルダの並び順を読み戻して確かめました");
    } else {
      EXPECT_FALSE(HasJapaneseCharacter(outcome)) << outcome;
    }
    rowsSeen.push_back(listRows(run));
  }
  ASSERT_EQ(rowsSeen.size(), 2u);
  ASSERT_EQ(rowsSeen[0].size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(rowsSeen[0][i].col0, rowsSeen[1][i].col0);
}

}  // namespace
}  // namespace qelvo::test
