// The playlist dialog on Win32, from a template in memory.
#include "app/playlist_dialog.h"
#include "app/texts.h"
#include "app/widgets.h"
#include "frontends/win32/dialog_template.h"
#include "frontends/win32/win32_window.h"
#include "ops/playlist_options.h"

namespace {
using namespace win32dialog;
// Each radio pair takes two ids in a row, 1101 with 1102 and 1103 with 1104, because
// CheckRadioButton clears a whole id range; the second ids are only ever written as + 1.
constexpr WORD kM3u8Id = 1101;  // then .m3u
constexpr WORD kSlashId = 1103;  // then backslash
constexpr WORD kExtinfId = 1105;
constexpr WORD kPerFolderId = 1106;

const wchar_t* Wide(TextId text) { return reinterpret_cast<const wchar_t*>(UiText(text)); }

// WM_INITDIALOG brings the form in lParam and parks it in DWLP_USER for later messages; until then
// the pointer read here is null. The form is written on IDOK alone, so cancelling leaves the
// caller's values as they were.
INT_PTR CALLBACK PlaylistProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* form = reinterpret_cast<PlaylistForm*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      form = reinterpret_cast<PlaylistForm*>(lParam);
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      // A format other than kPlaylistM3u checks the first button, so the group starts with one
      // choice made.
      CheckRadioButton(dialog, kM3u8Id, kM3u8Id + 1, form->format == kPlaylistM3u ? kM3u8Id + 1 : kM3u8Id);
      CheckRadioButton(dialog, kSlashId, kSlashId + 1,
                       form->separator == kSeparatorBackslash ? kSlashId + 1 : kSlashId);
      CheckDlgButton(dialog, kExtinfId, form->extinf ? BST_CHECKED : BST_UNCHECKED);
      CheckDlgButton(dialog, kPerFolderId, form->perFolder ? BST_CHECKED : BST_UNCHECKED);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        form->format = IsDlgButtonChecked(dialog, kM3u8Id + 1) == BST_CHECKED ? kPlaylistM3u : kPlaylistM3u8;
        form->separator =
            IsDlgButtonChecked(dialog, kSlashId + 1) == BST_CHECKED ? kSeparatorBackslash : kSeparatorSlash;
        form->extinf = IsDlgButtonChecked(dialog, kExtinfId) == BST_CHECKED;
        form->perFolder = IsDlgButtonChecked(dialog, kPerFolderId) == BST_CHECKED;
        EndDialog(dialog, 1);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      break;
    default:
      break;
  }
  return FALSE;
}
}  // namespace

// Returns 1 for OK and 0 for cancel; a dialog that could not be created gives -1 and so counts as
// 0. The lambda writes to a local by reference, which relies on RunOnUiThread returning after it
// has run.
int32_t Win32ShowPlaylistDialog(PlaylistForm* form) {
  int32_t accepted = 0;
  RunOnUiThread([&] {
    // The last argument must equal the number of Add calls below, here 10, as the system reads
    // that many items from the template. Their order is also the Tab order.
    DialogTemplate dialog(Wide(kTextPlaylistTitle), 250, 162, 10);
    dialog.Add(kStaticClass, Wide(kTextPlaylistFormat), 0xFFFF, SS_LEFT, 8, 8, 234, 10);
    dialog.Add(kButtonClass, Wide(kTextPlaylistFormatM3u8), kM3u8Id, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 16,
               20, 226, 12);
    dialog.Add(kButtonClass, Wide(kTextPlaylistFormatM3u), kM3u8Id + 1, BS_AUTORADIOBUTTON, 16, 34, 226, 12);
    // WS_GROUP here ends the format radios' group; without it and the one on the next button,
    // choosing a separator would clear the format.
    dialog.Add(kStaticClass, Wide(kTextPlaylistSeparator), 0xFFFF, SS_LEFT | WS_GROUP, 8, 52, 234, 10);
    dialog.Add(kButtonClass, Wide(kTextPlaylistSeparatorSlash), kSlashId, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP,
               16, 64, 226, 12);
    dialog.Add(kButtonClass, Wide(kTextPlaylistSeparatorBackslash), kSlashId + 1, BS_AUTORADIOBUTTON, 16, 78, 226,
               12);
    dialog.Add(kButtonClass, Wide(kTextPlaylistExtinf), kExtinfId, BS_AUTOCHECKBOX | WS_GROUP | WS_TABSTOP, 8, 98,
               234, 12);
    dialog.Add(kButtonClass, Wide(kTextPlaylistPerFolder), kPerFolderId, BS_AUTOCHECKBOX | WS_TABSTOP, 8, 114, 234,
               12);
    // The buttons end flush with the rows above: 192 + 50 = 242 = 8 + 234.
    dialog.Add(kButtonClass, L"OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 136, 140, 50, 14);
    dialog.Add(kButtonClass, Wide(kTextSortOptionsCancel), IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 192, 140, 50, 14);
    accepted = DialogBoxIndirectParamW(appInstance, dialog.Get(), mainWindow, PlaylistProc,
                                       reinterpret_cast<LPARAM>(form)) == 1;
  });
  return accepted;
}
