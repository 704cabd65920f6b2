// The playlist dialog (command 135) and the order file's pickers (136, 137)
// in the real window: what the dialog shows, what OK and Cancel do to the
// options, the settings file and the drive, and the file pickers' answers.
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>
#include <QRadioButton>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/command_table.h"
#include "app/order_state.h"
#include "app/texts.h"
#include "app/widgets.h"
#include "frontends/qt/gui_thread.h"
#include "ops/playlist_options.h"
#include "qt_fixture.h"

namespace qelvo_test {
namespace {

// Binary mode keeps "\r\n" as it stands in the file, which the playlist check compares. A file
// that can't be opened gives an empty string, so a missing file shows up as a failed comparison.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The defaults are what a test sees if the dialog never came up: an empty title and every flag
// false.
struct PlaylistSeen {
  QString title;
  bool m3u8 = false, slash = false, extinf = false, perFolder = false;
};

// Notes what the dialog shows, changes it as asked, then presses OK or Cancel.
void AnswerPlaylistDialog(PlaylistSeen* seen, bool accept, std::function<void(QDialog*)> change) {
  // This only arms the answer, so it has to be called before the action is triggered. The [=]
  // copies accept and change, which are gone by the time the dialog shows; seen is copied as a
  // pointer, so its target must outlive the dialog.
  WhenModalShows([](QWidget* w) { return w->objectName() == "playlistOptions"; },
                 [=](QWidget* w) {
                   auto* dialog = qobject_cast<QDialog*>(w);
                   *seen = {dialog->windowTitle(), dialog->findChild<QRadioButton*>("m3u8")->isChecked(),
                            dialog->findChild<QRadioButton*>("slash")->isChecked(),
                            dialog->findChild<QCheckBox*>("extinf")->isChecked(),
                            dialog->findChild<QCheckBox*>("perFolder")->isChecked()};
                   // Runs after the state is noted, so seen holds what the dialog opened with and
                   // not what the test clicked.
                   change(dialog);
                   auto* buttons = dialog->findChild<QDialogButtonBox*>();
                   buttons->button(accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
                 });
}

// The next file picker of the given kind gets path (or is cancelled when empty).
void AnswerFilePicker(const char* name, const std::string& path, QFileDialog::AcceptMode* mode) {
  // name is captured as a bare pointer, so it must still be valid when the picker shows; the
  // callers pass literals.
  WhenModalShows([name](QWidget* w) { return w->objectName() == name; },
                 [path, mode](QWidget* w) {
                   auto* dialog = qobject_cast<QFileDialog*>(w);
                   *mode = dialog->acceptMode();
                   if (path.empty()) {
                     dialog->reject();
                     return;
                   }
                   dialog->selectFile(QString::fromStdString(path));
                   // accept() is protected in QFileDialog, so it is called by name through the
                   // meta-object. The direct connection runs it before this handler returns.
                   QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
                 });
}

// Each test starts from the default options, a settings path where no file exists yet, and a
// loaded folder with three audio files and one text file.
class OrderOutWindowTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    saved_ = playlistOptions;
    playlistOptions = DefaultPlaylistOptions();
    config_ = Root() + "/config/qelvo.conf";
    setenv("QELVO_CONFIG", config_.c_str(), 1);
    MakeFolder("album");
    // The names are not made in alphabetical order, and the list follows the folder's own order,
    // so the tests read the order from the rows and don't assume one.
    for (const char* name : {"b.mp3", "c.flac", "notes.txt", "a.mp3"}) MakeFile(std::string("album/") + name);
    Load(Root() + "/album");
  }
  void TearDown() override {
    // /dev/null is not a directory, so nothing can be opened or created below it: once a test is
    // over, this path leads to no settings file.
    setenv("QELVO_CONFIG", "/dev/null/qelvo.conf", 1);
    playlistOptions = saved_;
    WindowTest::TearDown();
  }
  // The audio rows of the list, in the order shown: the play order.
  std::vector<std::string> AudioRows() const {
    std::vector<std::string> rows;
    // Folder rows read "< name >" and so drop out here along with notes.txt.
    for (const std::string& row : RowTexts())
      if (row.ends_with(".mp3") || row.ends_with(".flac")) rows.push_back(row);
    return rows;
  }

  // playlistOptions is global, so the value from before the test is put back in TearDown.
  PlaylistOptions saved_;
  std::string config_;
};

TEST_F(OrderOutWindowTest, OkWritesThePlaylistWithTheChosenOptionsAndKeepsThem) {
  PlaylistSeen seen;
  AnswerPlaylistDialog(&seen, true, [](QDialog* dialog) {
    // These three choices all differ from the defaults, so each one shows whether OK carried it
    // over.
    dialog->findChild<QRadioButton*>("m3u")->click();
    dialog->findChild<QRadioButton*>("backslash")->click();
    dialog->findChild<QCheckBox*>("extinf")->setChecked(false);
  });
  // Taken before the command runs, as the reload afterwards adds a row for the playlist.
  const std::vector<std::string> order = AudioRows();
  ASSERT_EQ(order.size(), 3u);
  window()->Action(kCommandWritePlaylist)->trigger();
  qelvo_qt::WaitForAllWorkers();
  EXPECT_EQ(seen.title, QString::fromUtf16(u"プレイリストを書き出す"));
  EXPECT_TRUE(seen.m3u8) << "the dialog opens on the options in force";
  EXPECT_TRUE(seen.slash);
  EXPECT_TRUE(seen.extinf);
  EXPECT_FALSE(seen.perFolder);
  std::string expected;
  // Without extinf a track is just its name and "\r\n". The files lie beside the playlist, so no
  // separator appears here; the backslash is checked through the options and the settings file.
  for (const std::string& name : order) expected += name + "\r\n";
  EXPECT_EQ(ReadText(Root() + "/album/playlist.m3u"), expected);
  EXPECT_EQ(playlistOptions.format, kPlaylistM3u);
  EXPECT_EQ(playlistOptions.separator, kSeparatorBackslash);
  EXPECT_EQ(playlistOptions.extinf, 0);
  EXPECT_EQ(ReadText(config_), "[Playlist]\nextinf=false\nformat=m3u\nperFolder=false\nseparator=backslash\n");
  EXPECT_EQ(StatusText(0), "プレイリストを 1 個書き出しました（3 曲）");
  EXPECT_NE(RowOf("playlist.m3u"), -1) << "no edits to lose: reloaded, the playlist shows";
}

TEST_F(OrderOutWindowTest, CancelWritesNothing) {
  PlaylistSeen seen;
  // The click gives Cancel a change to discard: m3u must not replace the default m3u8.
  AnswerPlaylistDialog(&seen, false, [](QDialog* dialog) { dialog->findChild<QRadioButton*>("m3u")->click(); });
  window()->Action(kCommandWritePlaylist)->trigger();
  qelvo_qt::WaitForAllWorkers();
  EXPECT_FALSE(std::filesystem::exists(Root() + "/album/playlist.m3u"));
  EXPECT_FALSE(std::filesystem::exists(Root() + "/album/playlist.m3u8"));
  EXPECT_EQ(playlistOptions.format, kPlaylistM3u8);
  EXPECT_FALSE(std::filesystem::exists(config_));
}

TEST_F(OrderOutWindowTest, TheDialogSpeaksEnglishToo) {
  SetLanguage(kEnglish);
  QStringList texts;
  PlaylistSeen seen;
  AnswerPlaylistDialog(&seen, false, [&texts](QDialog* dialog) {
    texts = {dialog->windowTitle(), dialog->findChild<QRadioButton*>("m3u")->text(),
             dialog->findChild<QCheckBox*>("perFolder")->text()};
  });
  window()->Action(kCommandWritePlaylist)->trigger();
  // TearDown restores only the options and the settings path, so the test sets the language back
  // itself.
  SetLanguage(kJapanese);
  EXPECT_EQ(texts, (QStringList{"Write Playlist", "&ANSI code page (.m3u)", "Also one in each &folder that holds files"}));
}

// Export through the save picker, the list reversed by hand, import through
// the open picker: the list is back in the exported order, as an edit.
TEST_F(OrderOutWindowTest, ExportedOrderComesBackThroughThePickers) {
  const std::vector<std::string> exported = RowTexts();
  // Outside the loaded album folder, so the export adds no row to the list.
  const std::string file = Root() + "/order.txt";
  // Starts as the opposite of what the save picker reports, so the check below fails if no picker
  // showed. The import check gains the same from the AcceptSave left here.
  QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
  AnswerFilePicker("saveFilePicker", file, &mode);
  window()->Action(kCommandExportOrder)->trigger();
  EXPECT_EQ(mode, QFileDialog::AcceptSave);
  const std::string text = ReadText(file);
  EXPECT_EQ(text.rfind("# Qelvo order file 1\n", 0), 0u) << text;

  // The last row moved to the top.
  const int32_t last = widgetServices->ListRowCount() - 1;
  // Clears selection and focus on every row first, so that the last row alone is moved.
  for (int32_t row = 0; row <= last; ++row) widgetServices->ListSetRowState(row, 0, kRowSelected | kRowFocused);
  widgetServices->ListSetRowState(last, kRowSelected | kRowFocused, kRowSelected | kRowFocused);
  // Each step moves the row up by one: with four rows, last is 3 and three steps turn 1 2 3 4 into
  // 4 1 2 3.
  for (int32_t step = 0; step < last; ++step) window()->Action(kCommandMoveUp)->trigger();
  // If the order had not changed, the import could do nothing and still pass.
  ASSERT_NE(RowTexts(), exported);
  AnswerFilePicker("openFilePicker", file, &mode);
  window()->Action(kCommandImportOrder)->trigger();
  EXPECT_EQ(mode, QFileDialog::AcceptOpen);
  EXPECT_EQ(RowTexts(), exported);
  EXPECT_EQ(window()->windowTitle(), "Qelvo") << "the same order as on disk again";
}

}  // namespace
}  // namespace qelvo_test
