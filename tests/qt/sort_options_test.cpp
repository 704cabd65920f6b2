// The sort-options dialog in the real window: what it shows, what OK and
// Cancel do to the options in force and to the settings file, and a sort
// that follows them.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app/command_table.h"
#include "app/sort_options_dialog.h"
#include "app/texts.h"
#include "frontends/qt/gui_thread.h"
#include "ops/play_order_times.h"
#include "ops/player_profiles.h"
#include "ops/sort_options.h"
#include "qt_fixture.h"

namespace qelvo_test {
namespace {

// Each test queues a handler before it opens the sort-options dialog, because the call that opens
// it comes back after the dialog has closed. While the dialog is modal, the handler reads the
// widgets by object name, changes them and presses OK or Cancel. The test then compares three
// things: what the dialog showed, the options held in global variables, and the text of the
// settings file. The fixture gives each test default options and a settings file under its own
// root folder, and puts the globals back afterwards.
struct DialogSeen {
  QString title;
  bool numbers = false;
  QString placement, prefixes, skip;
};

// Returns the object name of the checked radio button, or an empty string when none of the three
// is found or checked.
QString CheckedPlacement(QDialog* dialog) {
  for (const char* name : {"filesFirst", "foldersFirst", "mixed"}) {
    auto* button = dialog->findChild<QRadioButton*>(name);
    if (button != nullptr && button->isChecked()) return name;
  }
  return {};
}

// Notes what the dialog shows, then sets what change asks and presses
// OK (accept) or Cancel.
void AnswerSortOptions(DialogSeen* seen, bool accept, std::function<void(QDialog*)> change) {
  // The handler runs later, inside the dialog's modal loop, when this function has already
  // returned. It therefore copies its arguments, and the DialogSeen behind the pointer must live
  // until the dialog has closed.
  WhenModalShows([](QWidget* w) { return w->objectName() == "sortOptions"; },
                 [=](QWidget* w) {
                   auto* dialog = qobject_cast<QDialog*>(w);
                   *seen = {dialog->windowTitle(), dialog->findChild<QCheckBox*>("numbers")->isChecked(),
                            CheckedPlacement(dialog), dialog->findChild<QLineEdit*>("prefixes")->text(),
                            dialog->findChild<QLineEdit*>("skip")->text()};
                   // The snapshot above is taken first, so seen holds the opening values even when
                   // change edits the same widgets.
                   change(dialog);
                   auto* buttons = dialog->findChild<QDialogButtonBox*>();
                   // The click ends the modal loop. The edits have been made by now for Cancel
                   // too, which is what lets a test show that Cancel drops them.
                   buttons->button(accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
                 });
}

class SortOptionsDialogTest : public WindowTest {
 protected:
  void SetUp() override {
    // The base runs first, as Root() is needed below for the path of the settings file.
    WindowTest::SetUp();
    saved_ = sortOptions;
    savedPlayer_ = playerSetting;
    sortOptions = DefaultSortOptions();
    // This global has no saved copy; it is set to 0 both before and after each test.
    timesInOrder = 0;
    playerSetting = DefaultPlayerSetting();
    config_ = Root() + "/config/qelvo.conf";
    setenv("QELVO_CONFIG", config_.c_str(), 1);
  }
  void TearDown() override {
    // Nothing can be opened or created below a device file, so code that runs after this test
    // finds no settings and leaves none behind.
    setenv("QELVO_CONFIG", "/dev/null/qelvo.conf", 1);
    sortOptions = saved_;
    timesInOrder = 0;
    playerSetting = savedPlayer_;
    WindowTest::TearDown();
  }
  // Returns the whole settings file. A file that does not exist gives an empty string, the same as
  // an empty file.
  std::string Config() const {
    std::ifstream in(config_);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  SortOptions saved_;
  PlayerSetting savedPlayer_;
  std::string config_;
};

// The player's choice: the profiles by their titles, the custom numbers
// editable only while custom is chosen, OK keeping the choice.
TEST_F(SortOptionsDialogTest, PlayerProfileIsChosenInTheDialogAndKept) {
  QStringList titles;
  // Both start with the opposite of the expected value, so the checks fail if the handler never
  // runs.
  bool numbersEnabledAtFirst = true, numbersEnabledForCustom = false;
  WhenModalShows([](QWidget* w) { return w->objectName() == "sortOptions"; },
                 [&](QWidget* w) {
                   auto* dialog = qobject_cast<QDialog*>(w);
                   auto* player = dialog->findChild<QComboBox*>("player");
                   for (int i = 0; i < player->count(); ++i) titles << player->itemText(i);
                   auto* files = dialog->findChild<QLineEdit*>("playerFiles");
                   numbersEnabledAtFirst = files->isEnabled();
                   // The profile constant serves as the row number, so the rows must stand in the
                   // order of the constants. The title checks below hold three of them to that.
                   player->setCurrentIndex(kPlayerCustom);
                   // Read straight after the index changes: the field has to be enabled within
                   // that call, not by a later event.
                   numbersEnabledForCustom = files->isEnabled();
                   files->setText("31");
                   dialog->findChild<QLineEdit*>("playerFolders")->setText("99");
                   dialog->findChild<QLineEdit*>("playerDepth")->setText("x");  // unreadable: kept as it was
                   dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
                 });
  window()->Action(kCommandSortOptions)->trigger();
  // An assertion that ends the test, because the lines below index into titles.
  ASSERT_EQ(titles.size(), kPlayerProfileCount);
  EXPECT_EQ(titles[kPlayerGeneric], QString::fromUtf16(UiText(kTextPlayerGeneric)));
  EXPECT_EQ(titles[kPlayerCar], QString::fromUtf16(UiText(kTextPlayerCar)));
  EXPECT_EQ(titles[kPlayerIndex], QString::fromUtf16(UiText(kTextPlayerIndex)));
  EXPECT_FALSE(numbersEnabledAtFirst) << "generic has no numbers to set";
  EXPECT_TRUE(numbersEnabledForCustom);
  EXPECT_EQ(playerSetting.profile, kPlayerCustom);
  EXPECT_EQ(playerSetting.files, 31);
  EXPECT_EQ(playerSetting.folders, 99);
  // The "x" typed for the depth is no number, so the default of 8 stays while the other two fields
  // take their new values.
  EXPECT_EQ(playerSetting.depth, 8);
  EXPECT_NE(Config().find("player=custom\nplayerDepth=8\nplayerFiles=31\nplayerFolders=99\n"), std::string::npos)
      << Config();

  // The next start reads them back.
  playerSetting = DefaultPlayerSetting();
  // The setting was put back to its defaults just above, so custom, 31 and 99 can come from the
  // file alone.
  LoadPlayerSetting();
  EXPECT_EQ(playerSetting.profile, kPlayerCustom);
  EXPECT_EQ(playerSetting.files, 31);
  EXPECT_EQ(playerSetting.folders, 99);
}

TEST_F(SortOptionsDialogTest, OkPutsTheChoicesInForceAndKeepsThem) {
  DialogSeen seen;
  QString typed;
  AnswerSortOptions(&seen, true, [&typed](QDialog* dialog) {
    dialog->findChild<QCheckBox*>("numbers")->setChecked(true);
    dialog->findChild<QRadioButton*>("mixed")->click();
    // Typed blanks show as the marks the dialog opened with.
    QLineEdit* prefixes = dialog->findChild<QLineEdit*>("prefixes");
    // The text is typed as key presses rather than set, so it takes the path of a user's typing,
    // where each blank turns into the visible mark U+2423.
    prefixes->clear();
    QTest::keyClicks(prefixes, "die |le ");
    typed = prefixes->text();
    dialog->findChild<QLineEdit*>("skip")->setText("mcd|Live*");
    dialog->findChild<QCheckBox*>("timesInOrder")->setChecked(true);
    QCheckBox* foldersOfFolders = dialog->findChild<QCheckBox*>("foldersOfFolders");
    // A failed assertion leaves this lambda alone; AnswerSortOptions still presses OK, so the
    // dialog closes and the test goes on.
    ASSERT_NE(foldersOfFolders, nullptr);
    EXPECT_FALSE(foldersOfFolders->isChecked()) << "off by default";
    foldersOfFolders->setChecked(true);
  });
  window()->Action(kCommandSortOptions)->trigger();
  EXPECT_EQ(seen.title, QString::fromUtf16(u"ソートの設定"));
  EXPECT_FALSE(seen.numbers) << "the dialog opens on the options in force";
  EXPECT_EQ(seen.placement, "filesFirst");
  // The blanks that end the default prefixes show.
  EXPECT_EQ(seen.prefixes, QString::fromUtf16(u"the\u2423|a\u2423"));
  // These are the values from before the handler's edits: the defaults that SetUp put in force.
  EXPECT_EQ(seen.skip, "mcd");
  EXPECT_EQ(typed, QString::fromUtf16(u"die\u2423|le\u2423"));

  EXPECT_EQ(sortOptions.numbers, 1);
  EXPECT_EQ(sortOptions.placement, kPlaceMixed);
  EXPECT_EQ(sortOptions.prefixes, (std::vector<std::u16string>{u"die ", u"le "}));
  EXPECT_EQ(sortOptions.skip, (std::vector<std::u16string>{u"mcd", u"Live*"}));
  EXPECT_EQ(timesInOrder, 1);
  EXPECT_EQ(sortOptions.foldersOfFolders, 1);
  // The player stays generic and is kept beside the sort options.
  EXPECT_EQ(Config(),
            "[Save]\ntimesInPlayOrder=true\n\n[Sort]\nfoldersOfFolders=true\nnumbers=true\nplacement=mixed\nplayer=generic\nplayerDepth=8\n"
            "playerFiles=255\nplayerFolders=255\nprefixes=\"die |le \"\nskip=mcd|Live*\n");

  // The next start reads them back, and the dialog shows them.
  sortOptions = DefaultSortOptions();
  // Both globals go back to their defaults so that the values checked below must have come from
  // the file. The times option has a loader of its own, so both loaders are called.
  timesInOrder = 0;
  LoadSortOptions();
  LoadTimesOption();
  bool timesShown = false;
  // The same seen is used again; the handler assigns all its fields, so nothing from the first
  // dialog is left. Cancel closes the dialog without a second save.
  AnswerSortOptions(&seen, false, [&timesShown](QDialog* dialog) {
    timesShown = dialog->findChild<QCheckBox*>("timesInOrder")->isChecked();
  });
  EditSortOptions();
  EXPECT_TRUE(timesShown);
  EXPECT_TRUE(seen.numbers);
  EXPECT_EQ(seen.placement, "mixed");
  EXPECT_EQ(seen.prefixes, QString::fromUtf16(u"die\u2423|le\u2423"));
  EXPECT_EQ(seen.skip, "mcd|Live*");
}

TEST_F(SortOptionsDialogTest, TheDialogSpeaksTheInterfacesLanguage) {
  QStringList texts;
  // Passed as the change step, it edits nothing and just notes three captions, which Cancel then
  // leaves without effect.
  auto note = [&texts](QDialog* dialog) {
    texts = {dialog->windowTitle(), dialog->findChild<QCheckBox*>("numbers")->text(),
             dialog->findChild<QRadioButton*>("foldersFirst")->text()};
  };
  DialogSeen seen;
  AnswerSortOptions(&seen, false, note);
  EditSortOptions();
  EXPECT_EQ(texts, (QStringList{QString::fromUtf16(u"ソートの設定"), QString::fromUtf16(u"数字を数値として比べる(&N)"),
                                QString::fromUtf16(u"フォルダを先に(&D)")}));
  // The language changes between two openings, so the second dialog must take its texts when it
  // opens instead of keeping those of the first.
  SetLanguage(kEnglish);
  AnswerSortOptions(&seen, false, note);
  EditSortOptions();
  // The language is global and this fixture's TearDown does not reset it, so it goes back before
  // the results are compared.
  SetLanguage(kJapanese);
  EXPECT_EQ(texts, (QStringList{"Sort Options", "Compare &numbers as numbers", "Fol&ders first"}));
}

TEST_F(SortOptionsDialogTest, CancelChangesNothing) {
  DialogSeen seen;
  AnswerSortOptions(&seen, false, [](QDialog* dialog) {
    dialog->findChild<QCheckBox*>("numbers")->setChecked(true);
    // An empty skip field differs from the default "mcd", so a Cancel that let the edit through
    // would show in the check below.
    dialog->findChild<QLineEdit*>("skip")->setText("");
  });
  EditSortOptions();
  EXPECT_EQ(sortOptions.numbers, 0);
  EXPECT_EQ(sortOptions.skip, std::vector<std::u16string>{u"mcd"});
  EXPECT_EQ(Config(), "") << "nothing written";
}

TEST_F(SortOptionsDialogTest, TheWindowsNameSortFollowsTheChosenNumbers) {
  MakeFolder("album");
  // Neither the order of making nor a plain text sort gives the expected rows. By text, "10 Song"
  // comes before "2 Song", as '1' is less than '2'; by number the order is 1, 2, 10.
  for (const char* name : {"10 Song.mp3", "2 Song.mp3", "1 Song.mp3"}) MakeFile(std::string("album/") + name);
  Load(Root() + "/album");
  DialogSeen seen;
  AnswerSortOptions(&seen, true, [](QDialog* dialog) { dialog->findChild<QCheckBox*>("numbers")->setChecked(true); });
  EditSortOptions();
  window()->Action(kCommandSortByName)->trigger();
  // The rows are read once every worker has ended, so a sort still under way cannot be caught half
  // done.
  qelvo_qt::WaitForAllWorkers();
  EXPECT_EQ(RowTexts(), (std::vector<std::string>{"1 Song.mp3", "2 Song.mp3", "10 Song.mp3"}));
}

}  // namespace
}  // namespace qelvo_test
