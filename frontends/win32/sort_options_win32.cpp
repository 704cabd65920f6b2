// The sort-options dialog on Win32: a modal dialog built from a template in
// memory, so that its texts stay with the program's other texts.
#include "app/sort_options_dialog.h"
#include "app/texts.h"
#include "app/widgets.h"
#include "app/player_limits.h"
#include "ops/player_profiles.h"
#include "ops/sort_options.h"
#include "frontends/win32/dialog_template.h"
#include "frontends/win32/win32_window.h"

#include <string>
#include <vector>

namespace {
using namespace win32dialog;
constexpr WORD kNumbersId = 1001;
// Ids 1002 to 1004 follow the order of kPlacements: button kFilesFirstId + i stands for
// kPlacements[i].
constexpr WORD kFilesFirstId = 1002;  // then folders first, mixed
constexpr WORD kPrefixesId = 1005;
constexpr WORD kSkipId = 1006;
constexpr WORD kTimesId = 1011;
constexpr WORD kFoldersOfFoldersId = 1012;
constexpr WORD kPlayerId = 1007;
// Takes 1008 to 1010, with 1011 already used by kTimesId, so a fourth number would need ids
// elsewhere.
constexpr WORD kPlayerFilesId = 1008;  // then folders, depth
constexpr WORD kComboClass = 0x0085;
const int32_t kPlacements[] = {kPlaceFilesFirst, kPlaceFoldersFirst, kPlaceMixed};

const wchar_t* Wide(TextId text) { return reinterpret_cast<const wchar_t*>(UiText(text)); }

// Gives a pointer into the form itself, so it serves both to fill the edits and to store them. k
// must be 0 to 2, in the order of the edit ids and of numberCaptions.
char16_t* PlayerNumber(SortOptionsForm* form, int k) {
  char16_t* numbers[3] = {form->playerFiles, form->playerFolders, form->playerDepth};
  return numbers[k];
}

// The custom profile's numbers can be typed while it is chosen.
void EnablePlayerNumbers(HWND dialog) {
  // The list row is compared directly with a profile number. No selection gives -1.
  const bool custom = SendDlgItemMessageW(dialog, kPlayerId, CB_GETCURSEL, 0, 0) == kPlayerCustom;
  // A disabled edit keeps its text, and OK still copies it to the form.
  for (int k = 0; k < 3; ++k) EnableWindow(GetDlgItem(dialog, kPlayerFilesId + k), custom);
}

// A blank typed into the prefixes shows as the others do, the caret kept.
void MarkTypedBlanks(HWND edit) {
  std::wstring text = ItemText(GetParent(edit), GetDlgCtrlID(edit));
  // SetWindowTextW below raises EN_CHANGE and so enters this function again; the nested call ends
  // here once the text has no plain blank left.
  if (text.find(L' ') == std::wstring::npos) return;
  DWORD start = 0, end = 0;
  // Read before the text is replaced, since that moves the caret to the start. With "a " typed the
  // caret is at 2 and is put back at 2, which fits as long as ShowBlanks swaps one unit for one.
  SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  std::vector<char16_t> shown(text.size() + 1);
  ShowBlanks(shown.data(), static_cast<int32_t>(shown.size()), reinterpret_cast<const char16_t*>(text.c_str()));
  SetWindowTextW(edit, reinterpret_cast<const wchar_t*>(shown.data()));
  SendMessageW(edit, EM_SETSEL, start, end);
}

// Fills the controls from the form on WM_INITDIALOG and writes them back on IDOK only, so
// cancelling changes nothing in the form. The form pointer comes in lParam once and is kept in
// DWLP_USER.
INT_PTR CALLBACK SortOptionsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* form = reinterpret_cast<SortOptionsForm*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      form = reinterpret_cast<SortOptionsForm*>(lParam);
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      CheckDlgButton(dialog, kNumbersId, form->numbers ? BST_CHECKED : BST_UNCHECKED);
      // A placement not in the table leaves all three buttons unchecked, and OK then keeps the
      // form's value.
      for (int i = 0; i < 3; ++i)
        if (form->placement == kPlacements[i]) CheckRadioButton(dialog, kFilesFirstId, kFilesFirstId + 2, kFilesFirstId + i);
      {
        // The marked blanks go into a copy for display; form->prefixes stays as it is until OK
        // passes the edit's text through TypedBlanks.
        char16_t shown[kFormListUnits];
        ShowBlanks(shown, kFormListUnits, form->prefixes);
        SetDlgItemTextW(dialog, kPrefixesId, reinterpret_cast<const wchar_t*>(shown));
      }
      SetDlgItemTextW(dialog, kSkipId, reinterpret_cast<const wchar_t*>(form->skip));
      CheckDlgButton(dialog, kTimesId, form->timesInOrder ? BST_CHECKED : BST_UNCHECKED);
      CheckDlgButton(dialog, kFoldersOfFoldersId, form->foldersOfFolders ? BST_CHECKED : BST_UNCHECKED);
      // Added in profile order to a list without CBS_SORT, so row and profile number are the same;
      // the selection is set and read on that basis.
      for (int32_t profile = 0; profile < kPlayerProfileCount; ++profile)
        SendDlgItemMessageW(dialog, kPlayerId, CB_ADDSTRING, 0,
                            reinterpret_cast<LPARAM>(PlayerProfileTitle(profile)));
      SendDlgItemMessageW(dialog, kPlayerId, CB_SETCURSEL, form->player, 0);
      for (int k = 0; k < 3; ++k)
        SetDlgItemTextW(dialog, kPlayerFilesId + k, reinterpret_cast<const wchar_t*>(PlayerNumber(form, k)));
      // CB_SETCURSEL sends no CBN_SELCHANGE, so the first state of the number edits has to be set
      // here.
      EnablePlayerNumbers(dialog);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == kPrefixesId && HIWORD(wParam) == EN_CHANGE) {
        MarkTypedBlanks(reinterpret_cast<HWND>(lParam));
        return TRUE;
      }
      if (LOWORD(wParam) == kPlayerId && HIWORD(wParam) == CBN_SELCHANGE) {
        EnablePlayerNumbers(dialog);
        return TRUE;
      }
      if (LOWORD(wParam) == IDOK) {
        form->numbers = IsDlgButtonChecked(dialog, kNumbersId) == BST_CHECKED;
        for (int i = 0; i < 3; ++i)
          if (IsDlgButtonChecked(dialog, kFilesFirstId + i) == BST_CHECKED) form->placement = kPlacements[i];
        // The string from ItemText is a temporary that lives until the end of this statement, long
        // enough for the call but not for a pointer kept beyond it.
        TypedBlanks(form->prefixes, kFormListUnits,
                    reinterpret_cast<const char16_t*>(ItemText(dialog, kPrefixesId).c_str()));
        CopyText(form->skip, kFormListUnits, reinterpret_cast<const char16_t*>(ItemText(dialog, kSkipId).c_str()));
        form->timesInOrder = IsDlgButtonChecked(dialog, kTimesId) == BST_CHECKED;
        form->foldersOfFolders = IsDlgButtonChecked(dialog, kFoldersOfFoldersId) == BST_CHECKED;
        // CB_GETCURSEL gives -1 when no row is selected; the range check then keeps the form's
        // profile.
        const LRESULT player = SendDlgItemMessageW(dialog, kPlayerId, CB_GETCURSEL, 0, 0);
        if (player >= 0 && player < kPlayerProfileCount) form->player = static_cast<int32_t>(player);
        // PlayerNumber returns a bare pointer without a size, so the capacity of 16 units is
        // stated here and must match the form's buffers.
        for (int k = 0; k < 3; ++k)
          CopyText(PlayerNumber(form, k), 16,
                   reinterpret_cast<const char16_t*>(ItemText(dialog, kPlayerFilesId + k).c_str()));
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

// Returns 1 only when the dialog ended through OK; cancel (0) and a failed creation (-1) both give
// 0. The template is a local of the lambda and outlives the modal call that reads it.
int32_t Win32ShowSortOptionsDialog(SortOptionsForm* form) {
  int32_t accepted = 0;
  RunOnUiThread([&] {
    // 22 counts the items: 13 up to the player list, 6 from the loop, then the note and two
    // buttons. Adding or removing a control means changing it too.
    DialogTemplate dialog(Wide(kTextSortOptionsTitle), 250, 286, 22);
    dialog.Add(kButtonClass, Wide(kTextSortOptionsNumbers), kNumbersId, BS_AUTOCHECKBOX | WS_TABSTOP, 8, 8, 234, 12);
    dialog.Add(kStaticClass, Wide(kTextSortOptionsPlacement), 0xFFFF, SS_LEFT, 8, 26, 234, 10);
    dialog.Add(kButtonClass, Wide(kTextSortOptionsFilesFirst), kFilesFirstId, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 16, 38,
               226, 12);
    dialog.Add(kButtonClass, Wide(kTextSortOptionsFoldersFirst), kFilesFirstId + 1, BS_AUTORADIOBUTTON, 16, 52, 226, 12);
    dialog.Add(kButtonClass, Wide(kTextSortOptionsMixed), kFilesFirstId + 2, BS_AUTORADIOBUTTON, 16, 66, 226, 12);
    // WS_GROUP closes the placement radios' group before the controls that follow.
    dialog.Add(kStaticClass, Wide(kTextSortOptionsPrefixes), 0xFFFF, SS_LEFT | WS_GROUP, 8, 84, 234, 10);
    dialog.Add(kEditClass, L"", kPrefixesId, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 8, 96, 234, 14);
    dialog.Add(kStaticClass, Wide(kTextSortOptionsSkip), 0xFFFF, SS_LEFT, 8, 116, 234,
               10);
    dialog.Add(kEditClass, L"", kSkipId, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 8, 128, 234, 14);
    dialog.Add(kButtonClass, Wide(kTextSortOptionsFoldersOfFolders), kFoldersOfFoldersId, BS_AUTOCHECKBOX | WS_TABSTOP, 8,
               148, 234, 12);
    dialog.Add(kButtonClass, Wide(kTextSortOptionsTimesInOrder), kTimesId, BS_AUTOCHECKBOX | WS_TABSTOP, 8, 166, 234, 12);
    dialog.Add(kStaticClass, Wide(kTextSortOptionsPlayer), 0xFFFF, SS_LEFT, 8, 182, 234, 10);
    // The height of 80 includes the opened list, which is why it reaches past the rows starting at
    // 214.
    dialog.Add(kComboClass, L"", kPlayerId, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 8, 194, 234, 80);
    const TextId numberCaptions[3] = {kTextPlayerFiles, kTextPlayerFolders, kTextPlayerDepth};
    // Three columns 80 units apart, at x = 8, 88 and 168, each a caption over its edit; the last
    // edit ends at 238, inside the 242 of the full-width rows.
    for (short k = 0; k < 3; ++k) {
      dialog.Add(kStaticClass, Wide(numberCaptions[k]), 0xFFFF, SS_LEFT, short(8 + 80 * k), 214, 74, 10);
      // ES_NUMBER limits typing to digits but allows an empty edit, so an empty text can reach the
      // form.
      dialog.Add(kEditClass, L"", WORD(kPlayerFilesId + k), ES_AUTOHSCROLL | ES_NUMBER | WS_BORDER | WS_TABSTOP,
                 short(8 + 80 * k), 226, 70, 14);
    }
    dialog.Add(kStaticClass, Wide(kTextPlayerLimitsNote), 0xFFFF, SS_LEFT, 8, 246, 234, 10);
    dialog.Add(kButtonClass, L"OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 136, 264, 50, 14);
    dialog.Add(kButtonClass, Wide(kTextSortOptionsCancel), IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 192, 264, 50, 14);
    accepted = DialogBoxIndirectParamW(appInstance, dialog.Get(), mainWindow, SortOptionsProc,
                                       reinterpret_cast<LPARAM>(form)) == 1;
  });
  return accepted;
}
