// Modal dialogs built from a template in memory, so that their texts stay
// with the program's other texts.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace win32dialog {
constexpr WORD kButtonClass = 0x0080, kEditClass = 0x0081, kStaticClass = 0x0082;

// A DLGTEMPLATE and its items, each item on a DWORD boundary.
class DialogTemplate {
 public:
  DialogTemplate(const wchar_t* title, short width, short height, WORD items) {
    const DWORD style = DS_MODALFRAME | DS_SETFONT | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU;
    PutLong(style);
    PutLong(0);
    words_.push_back(items);
    for (short value : {short(0), short(0), width, height}) words_.push_back(static_cast<WORD>(value));
    words_.push_back(0);  // no menu
    words_.push_back(0);  // the standard class
    PutText(title);
    words_.push_back(9);
    PutText(L"MS Shell Dlg");
  }
  void Add(WORD classId, const wchar_t* text, WORD id, DWORD style, short x, short y, short width, short height) {
    if (words_.size() % 2) words_.push_back(0);
    PutLong(style | WS_CHILD | WS_VISIBLE);
    PutLong(0);
    for (short value : {x, y, width, height}) words_.push_back(static_cast<WORD>(value));
    words_.push_back(id);
    words_.push_back(0xFFFF);
    words_.push_back(classId);
    PutText(text);
    words_.push_back(0);  // no creation data
  }
  const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

 private:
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


inline std::wstring ItemText(HWND dialog, int id) {
  const int length = GetWindowTextLengthW(GetDlgItem(dialog, id));
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  GetDlgItemTextW(dialog, id, text.data(), length + 1);
  text.resize(static_cast<size_t>(length));
  return text;
}
}  // namespace win32dialog
