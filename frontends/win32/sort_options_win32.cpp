// The sort-options dialog on Win32: a modal dialog built from a template in
// memory, so that its texts stay with the program's other texts.
#include "app/sort_options_dialog.h"
#include "app/texts.h"
#include "app/widgets.h"
#include "ops/sort_options.h"
#include "frontends/win32/win32_window.h"

#include <string>
#include <vector>

namespace {
// Shows the sort options in a modal dialog whose template is assembled word by word in memory.
// ShowSortOptionsDialog builds it and runs it on the UI thread, passing the caller's form as the
// creation parameter. SortOptionsProc keeps that pointer with the dialog, fills the controls from
// the form and writes them back only on OK, so a cancel leaves the form as it was.
constexpr WORD kNumbersId = 1001;
// The three radio buttons take 1002 to 1004 in a row, so that kFilesFirstId + i belongs to
// kPlacements[i].
constexpr WORD kFilesFirstId = 1002;  // then folders first, mixed
constexpr WORD kPrefixesId = 1005;
constexpr WORD kSkipId = 1006;
constexpr WORD kButtonClass = 0x0080, kEditClass = 0x0081, kStaticClass = 0x0082;

// Must keep the order of the radio buttons' ids, as both directions of the form exchange go by
// index.
const int32_t kPlacements[] = {kPlaceFilesFirst, kPlaceFoldersFirst, kPlaceMixed};

const wchar_t* Wide(TextId text) { return reinterpret_cast<const wchar_t*>(UiText(text)); }

// A DLGTEMPLATE and its items, each item on a DWORD boundary.
class DialogTemplate {
 public:
  // The words must follow the DLGTEMPLATE layout exactly. The item count is fixed here and has to
  // equal the number of Add calls that follow.
  DialogTemplate(const wchar_t* title, short width, short height, WORD items) {
    const DWORD style = DS_MODALFRAME | DS_SETFONT | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU;
    PutLong(style);
    PutLong(0);
    words_.push_back(items);
    for (short value : {short(0), short(0), width, height}) words_.push_back(static_cast<WORD>(value));
    words_.push_back(0);  // no menu
    words_.push_back(0);  // the standard class
    PutText(title);
    // Point size and typeface are expected here because the style has DS_SETFONT.
    words_.push_back(9);
    PutText(L"MS Shell Dlg");
  }
  void Add(WORD classId, const wchar_t* text, WORD id, DWORD style, short x, short y, short width, short height) {
    // Items start on a DWORD boundary, so an odd word count gets a filler: 27 words (54 bytes)
    // become 28 (56 bytes).
    if (words_.size() % 2) words_.push_back(0);
    PutLong(style | WS_CHILD | WS_VISIBLE);
    PutLong(0);
    for (short value : {x, y, width, height}) words_.push_back(static_cast<WORD>(value));
    words_.push_back(id);
    // 0xFFFF says that the class follows as a number, not as a string.
    words_.push_back(0xFFFF);
    words_.push_back(classId);
    PutText(text);
    words_.push_back(0);  // no creation data
  }
  // Points into the vector, so it holds only until the next Add and while this object lives.
  const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

 private:
  // Low word first, as a DWORD lies in memory on Windows: 0x00010002 is stored as 0x0002, 0x0001.
  void PutLong(DWORD value) {
    words_.push_back(LOWORD(value));
    words_.push_back(HIWORD(value));
  }
  void PutText(const wchar_t* text) {
    for (; *text; ++text) words_.push_back(static_cast<WORD>(*text));
    words_.push_back(0);
  }
  std::vector<WORD> words_;
};

std::wstring ItemText(HWND dialog, int id) {
  const int length = GetWindowTextLengthW(GetDlgItem(dialog, id));
  // One unit more than the text, because GetDlgItemTextW also writes a terminator; the resize
  // below cuts it off again.
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  GetDlgItemTextW(dialog, id, text.data(), length + 1);
  text.resize(static_cast<size_t>(length));
  return text;
}

INT_PTR CALLBACK SortOptionsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null for messages that arrive before WM_INITDIALOG has stored the pointer; only the OK branch
  // relies on the stored value.
  auto* form = reinterpret_cast<SortOptionsForm*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      form = reinterpret_cast<SortOptionsForm*>(lParam);
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      CheckDlgButton(dialog, kNumbersId, form->numbers ? BST_CHECKED : BST_UNCHECKED);
      // A placement that matches none of the three leaves all buttons clear, and OK then keeps the
      // form's value.
      for (int i = 0; i < 3; ++i)
        if (form->placement == kPlacements[i]) CheckRadioButton(dialog, kFilesFirstId, kFilesFirstId + 2, kFilesFirstId + i);
      SetDlgItemTextW(dialog, kPrefixesId, reinterpret_cast<const wchar_t*>(form->prefixes));
      SetDlgItemTextW(dialog, kSkipId, reinterpret_cast<const wchar_t*>(form->skip));
      // TRUE lets the system give the focus to the first control that can take it.
      return TRUE;
    case WM_COMMAND:
      // Enter arrives here as IDOK through the default button, while Esc and the caption's close
      // button arrive as IDCANCEL.
      if (LOWORD(wParam) == IDOK) {
        form->numbers = IsDlgButtonChecked(dialog, kNumbersId) == BST_CHECKED;
        for (int i = 0; i < 3; ++i)
          if (IsDlgButtonChecked(dialog, kFilesFirstId + i) == BST_CHECKED) form->placement = kPlacements[i];
        // The temporary string lives until the end of the full statement, so its pointer stays
        // valid throughout the copy.
        CopyText(form->prefixes, kFormListUnits,
                 reinterpret_cast<const char16_t*>(ItemText(dialog, kPrefixesId).c_str()));
        CopyText(form->skip, kFormListUnits, reinterpret_cast<const char16_t*>(ItemText(dialog, kSkipId).c_str()));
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

int32_t ShowSortOptionsDialog(SortOptionsForm* form) {
  int32_t accepted = 0;
  // The lambda writes accepted by reference and it is read right afterwards, so this depends on
  // the call returning only once the dialog has closed.
  RunOnUiThread([&] {
    // The 11 matches the Add calls below; adding or removing a control means changing it too.
    DialogTemplate dialog(Wide(kTextSortOptionsTitle), 250, 176, 11);
    dialog.Add(kButtonClass, Wide(kTextSortOptionsNumbers), kNumbersId, BS_AUTOCHECKBOX | WS_TABSTOP, 8, 8, 234, 12);
    // Labels carry the id 0xFFFF because no code looks them up.
    dialog.Add(kStaticClass, Wide(kTextSortOptionsPlacement), 0xFFFF, SS_LEFT, 8, 26, 234, 10);
    // WS_GROUP opens the radio group, and the next one, on the prefixes label, closes it; checking
    // one button therefore clears just the other two.
    dialog.Add(kButtonClass, Wide(kTextSortOptionsFilesFirst), kFilesFirstId, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 16, 38,
               226, 12);
    dialog.Add(kButtonClass, Wide(kTextSortOptionsFoldersFirst), kFilesFirstId + 1, BS_AUTORADIOBUTTON, 16, 52, 226, 12);
    dialog.Add(kButtonClass, Wide(kTextSortOptionsMixed), kFilesFirstId + 2, BS_AUTORADIOBUTTON, 16, 66, 226, 12);
    dialog.Add(kStaticClass, Wide(kTextSortOptionsPrefixes), 0xFFFF, SS_LEFT | WS_GROUP, 8, 84, 234, 10);
    dialog.Add(kEditClass, L"", kPrefixesId, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 8, 96, 234, 14);
    dialog.Add(kStaticClass, Wide(kTextSortOptionsSkip), 0xFFFF, SS_LEFT, 8, 116, 234,
               10);
    dialog.Add(kEditClass, L"", kSkipId, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 8, 128, 234, 14);
    dialog.Add(kButtonClass, L"OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 136, 154, 50, 14);
    dialog.Add(kButtonClass, Wide(kTextSortOptionsCancel), IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 192, 154, 50, 14);
    // Only the 1 from the OK branch counts as accepted: a cancel gives 0 and a dialog that could
    // not be created gives -1 or 0.
    accepted = DialogBoxIndirectParamW(appInstance, dialog.Get(), mainWindow, SortOptionsProc,
                                       reinterpret_cast<LPARAM>(form)) == 1;
  });
  return accepted;
}
