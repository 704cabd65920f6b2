// The sort-options dialog.
#include "frontends/qt/sort_options_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/player_limits.h"
#include "app/sort_options_dialog.h"
#include "app/texts.h"
#include "ops/player_profiles.h"
#include "ops/sort_options.h"

namespace qelvo_qt {

// Edits a SortOptionsForm in a modal dialog: each widget is filled from the form, and after OK its
// state is copied back; Cancel returns before the first write, so the form keeps its values. The
// layout follows the order in which widgets are added here. Two live reactions run while the
// dialog is open: blanks typed in the prefix list are replaced by a visible mark, and the player's
// number fields follow the chosen profile.
bool RunSortOptionsDialog(QWidget* parent, SortOptionsForm* form) {
  QDialog dialog(parent);
  dialog.setObjectName("sortOptions");
  dialog.setWindowTitle(QString::fromUtf16(UiText(kTextSortOptionsTitle)));
  auto* layout = new QVBoxLayout(&dialog);
  auto* numbers = new QCheckBox(QString::fromUtf16(UiText(kTextSortOptionsNumbers)), &dialog);
  numbers->setObjectName("numbers");
  numbers->setChecked(form->numbers != 0);
  layout->addWidget(numbers);
  layout->addWidget(new QLabel(QString::fromUtf16(UiText(kTextSortOptionsPlacement)), &dialog));
  const struct {
    int32_t placement;
    const char* name;
    TextId caption;
  } choices[] = {{kPlaceFilesFirst, "filesFirst", kTextSortOptionsFilesFirst},
                 {kPlaceFoldersFirst, "foldersFirst", kTextSortOptionsFoldersFirst},
                 {kPlaceMixed, "mixed", kTextSortOptionsMixed}};
  QRadioButton* placements[3] = {};
  for (int i = 0; i < 3; ++i) {
    // These need no button group: they are the dialog's only radio buttons, and Qt keeps those
    // with one parent exclusive.
    placements[i] = new QRadioButton(QString::fromUtf16(UiText(choices[i].caption)), &dialog);
    placements[i]->setObjectName(choices[i].name);
    // A placement that matches none of the three leaves every button off; unless the user picks
    // one, the loop after exec then finds none checked and form->placement stays as it was.
    placements[i]->setChecked(form->placement == choices[i].placement);
    layout->addWidget(placements[i]);
  }
  auto addList = [&](const char* name, TextId caption, const char16_t* value) {
    auto* label = new QLabel(QString::fromUtf16(UiText(caption)), &dialog);
    auto* edit = new QLineEdit(QString::fromUtf16(value), &dialog);
    edit->setObjectName(name);
    label->setBuddy(edit);
    layout->addWidget(label);
    layout->addWidget(edit);
    return edit;
  };
  // The prefixes are shown from a separate buffer, so the form's own text is not altered before
  // OK.
  char16_t shown[kFormListUnits];
  ShowBlanks(shown, kFormListUnits, form->prefixes);
  QLineEdit* prefixes = addList("prefixes", kTextSortOptionsPrefixes, shown);
  // A blank typed shows as the others do, where the cursor is.
  QObject::connect(prefixes, &QLineEdit::textEdited, prefixes, [prefixes](const QString& text) {
    if (!text.contains(u' ')) return;
    const int cursor = prefixes->cursorPosition();
    QString marked = text;
    // One unit replaces one unit, so the saved cursor position still fits: with "ab c" and the
    // cursor at 3, it returns to 3. setText would otherwise leave it at the end. It does not emit
    // textEdited, so this handler does not call itself.
    prefixes->setText(marked.replace(u' ', QChar(0x2423)));
    prefixes->setCursorPosition(cursor);
  });
  QLineEdit* skip = addList("skip", kTextSortOptionsSkip, form->skip);
  auto* foldersOfFolders = new QCheckBox(QString::fromUtf16(UiText(kTextSortOptionsFoldersOfFolders)), &dialog);
  foldersOfFolders->setObjectName("foldersOfFolders");
  foldersOfFolders->setChecked(form->foldersOfFolders != 0);
  layout->addWidget(foldersOfFolders);
  auto* playerLabel = new QLabel(QString::fromUtf16(UiText(kTextSortOptionsPlayer)), &dialog);
  auto* player = new QComboBox(&dialog);
  player->setObjectName("player");
  for (int32_t profile = 0; profile < kPlayerProfileCount; ++profile)
    player->addItem(QString::fromUtf16(PlayerProfileTitle(profile)));
  // Items were added from profile 0 upwards, so the combo box index is the profile number, here
  // and when it is read back. Reordering the items would break both.
  player->setCurrentIndex(form->player);
  playerLabel->setBuddy(player);
  layout->addWidget(playerLabel);
  layout->addWidget(player);
  QLineEdit* playerFiles = addList("playerFiles", kTextPlayerFiles, form->playerFiles);
  QLineEdit* playerFolders = addList("playerFolders", kTextPlayerFolders, form->playerFolders);
  QLineEdit* playerDepth = addList("playerDepth", kTextPlayerDepth, form->playerDepth);
  layout->addWidget(new QLabel(QString::fromUtf16(UiText(kTextPlayerLimitsNote)), &dialog));
  // The numbers are the custom profile's: editable while it is chosen.
  auto enableNumbers = [=](int chosen) {
    // Disabling only stops typing. The fields keep their text, and it is copied to the form on OK
    // whichever profile is chosen.
    for (QLineEdit* edit : {playerFiles, playerFolders, playerDepth}) edit->setEnabled(chosen == kPlayerCustom);
  };
  // The index was set before the signal is connected, so the first state has to be applied by
  // hand.
  enableNumbers(form->player);
  QObject::connect(player, qOverload<int>(&QComboBox::currentIndexChanged), &dialog, enableNumbers);
  auto* times = new QCheckBox(QString::fromUtf16(UiText(kTextSortOptionsTimesInOrder)), &dialog);
  times->setObjectName("timesInOrder");
  times->setChecked(form->timesInOrder != 0);
  layout->addWidget(times);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  if (dialog.exec() != QDialog::Accepted) return false;
  form->numbers = numbers->isChecked() ? 1 : 0;
  for (int i = 0; i < 3; ++i)
    if (placements[i]->isChecked()) form->placement = choices[i].placement;
  // utf16() points into the temporary string that text() returns, which lives only until the end
  // of the statement; the copy has to happen within the same call. The lines below rely on this
  // too.
  TypedBlanks(form->prefixes, kFormListUnits, reinterpret_cast<const char16_t*>(prefixes->text().utf16()));
  CopyText(form->skip, kFormListUnits, reinterpret_cast<const char16_t*>(skip->text().utf16()));
  form->player = player->currentIndex();
  CopyText(form->playerFiles, 16, reinterpret_cast<const char16_t*>(playerFiles->text().utf16()));
  CopyText(form->playerFolders, 16, reinterpret_cast<const char16_t*>(playerFolders->text().utf16()));
  CopyText(form->playerDepth, 16, reinterpret_cast<const char16_t*>(playerDepth->text().utf16()));
  form->timesInOrder = times->isChecked() ? 1 : 0;
  form->foldersOfFolders = foldersOfFolders->isChecked() ? 1 : 0;
  return true;
}

}  // namespace qelvo_qt
