// The playlist dialog.
#include "frontends/qt/playlist_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/playlist_dialog.h"
#include "app/texts.h"
#include "ops/playlist_options.h"

namespace qelvo_qt {

// Builds a modal dialog from the form, runs it and writes the choices back only after OK, so
// Cancel leaves the form untouched. Two local helpers add the radio pairs and the check boxes in
// the order they appear, and return the widgets that are read once exec has ended. The dialog is
// on the stack and owns its widgets, so those pointers stay valid until the return.
bool RunPlaylistDialog(QWidget* parent, PlaylistForm* form) {
  QDialog dialog(parent);
  dialog.setObjectName("playlistOptions");
  dialog.setWindowTitle(QString::fromUtf16(UiText(kTextPlaylistTitle)));
  auto* layout = new QVBoxLayout(&dialog);
  // Two groups of two choices each; the buttons of one group exclude each other.
  auto addChoices = [&](TextId heading, const char* first, TextId firstCaption, const char* second,
                        TextId secondCaption, bool firstChecked) {
    layout->addWidget(new QLabel(QString::fromUtf16(UiText(heading)), &dialog));
    // All four radio buttons are children of the dialog, and Qt makes siblings exclusive by
    // default; without a group for each pair, choosing a separator would clear the format.
    auto* group = new QButtonGroup(&dialog);
    QRadioButton* buttons[2] = {new QRadioButton(QString::fromUtf16(UiText(firstCaption)), &dialog),
                                new QRadioButton(QString::fromUtf16(UiText(secondCaption)), &dialog)};
    buttons[0]->setObjectName(first);
    buttons[1]->setObjectName(second);
    for (QRadioButton* button : buttons) {
      group->addButton(button);
      layout->addWidget(button);
    }
    buttons[firstChecked ? 0 : 1]->setChecked(true);
    // The first button is enough for the caller: one of the pair is always checked, so if this one
    // is off, the second is on.
    return buttons[0];
  };
  // The test is against the second choice, so a format other than kPlaylistM3u opens as M3U8 and
  // is stored as kPlaylistM3u8 on OK. The separator below falls back to the slash in the same way.
  QRadioButton* m3u8 = addChoices(kTextPlaylistFormat, "m3u8", kTextPlaylistFormatM3u8, "m3u", kTextPlaylistFormatM3u,
                                  form->format != kPlaylistM3u);
  QRadioButton* slash = addChoices(kTextPlaylistSeparator, "slash", kTextPlaylistSeparatorSlash, "backslash",
                                   kTextPlaylistSeparatorBackslash, form->separator != kSeparatorBackslash);
  auto addCheck = [&](const char* name, TextId caption, int32_t checked) {
    auto* box = new QCheckBox(QString::fromUtf16(UiText(caption)), &dialog);
    box->setObjectName(name);
    box->setChecked(checked != 0);
    layout->addWidget(box);
    return box;
  };
  QCheckBox* extinf = addCheck("extinf", kTextPlaylistExtinf, form->extinf);
  QCheckBox* perFolder = addCheck("perFolder", kTextPlaylistPerFolder, form->perFolder);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  if (dialog.exec() != QDialog::Accepted) return false;
  form->format = m3u8->isChecked() ? kPlaylistM3u8 : kPlaylistM3u;
  form->separator = slash->isChecked() ? kSeparatorSlash : kSeparatorBackslash;
  form->extinf = extinf->isChecked() ? 1 : 0;
  form->perFolder = perFolder->isChecked() ? 1 : 0;
  return true;
}

}  // namespace qelvo_qt
