// The Win32 front end's own state and the helpers its files share.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>

#include "app/widgets.h"

extern HINSTANCE appInstance;
extern HWND mainWindow;
extern HWND treeWindow;
extern HWND listWindow;
extern HWND statusWindow;
extern DWORD uiThreadId;

constexpr wchar_t kWindowClass[] = L"Qelvo";
constexpr UINT kLoadMessage = WM_USER + 1;
// lParam: a const std::function<void()>* to run on the user-interface thread.
constexpr UINT kRunCallMessage = WM_APP + 1;
// Posted to itself when a later start has handed over its command line.
constexpr UINT kLaterStartMessage = WM_APP + 2;
// WM_COPYDATA's dwData for a later start's command-line text (UTF-16, no terminator).
constexpr ULONG_PTR kLaterStartData = 0x51454C56;

constexpr int kTreeId = 500;
constexpr int kListId = 501;
constexpr int kStatusId = 502;

// The core measures in pixels at 96 DPI, the base of Windows' scaling.
constexpr UINT kBaseDpi = 96;
// The window's DPI where the system tells it per window (Windows 10 on), else 0.
UINT WindowDpi(HWND window);
// The window's DPI, else the screen's.
UINT DpiOf(HWND window);
// Pixels at 96 DPI to pixels at dpi and back, rounded down (so that widths
// converted one by one never add up to more than the whole).
int32_t ScaledForDpi(int32_t pixels, UINT dpi);
int32_t UnscaledForDpi(int32_t pixels, UINT dpi);

// The system's message font (lfMessageFont) for a DPI (0: the system's),
// made once per DPI; every control is given it (WM_SETFONT).
HFONT MessageFont(UINT dpi);
void UseMessageFont(HWND control);
// WM_DPICHANGED: the controls get the font of the new DPI, the window the
// rectangle the system suggests.
void OnDpiChanged(HWND window, UINT dpi, const RECT* suggested);

// Runs call on the user-interface thread: at once when called there (or
// before the main window exists), otherwise through SendMessageW, the
// caller waiting until it has run.
void RunOnUiThread(const std::function<void()>& call);

// Translates and dispatches one message of the user-interface thread's loop.
void DispatchUiMessage(const MSG& message);

// NM_CUSTOMDRAW of the tree: each folder's number after its name.
LRESULT DrawTreeNumbers(NMHDR* header);
// NM_CUSTOMDRAW of the list: rows greyed by their look, and the hint of an empty window.
LRESULT DrawListRows(NMHDR* header);
// LVN_GETINFOTIPW of the list: the tip of a greyed row.
void FillListTip(NMHDR* header);
// The index in the system's small image list (the list's and the tree's
// icons) of a folder's icon or a file's; -1 where the system gives none.
int ShellIconIndex(bool folder);
// How many tree items are drawn with the mark of unsaved edits.
int32_t TreeMarkedCount();
// The look ListSetRowLook gave the row.
int32_t ListRowLook(int32_t row);
// What the empty list says to do first while nothing is loaded; null otherwise.
const char16_t* ListHintText();

// WM_MEASUREITEM and WM_DRAWITEM of the menu bar's spacers: blanks the arrow keys pass.
bool MeasureMenuSpacer(MEASUREITEMSTRUCT* item);
bool DrawMenuSpacer(const DRAWITEMSTRUCT* item);
// WM_MENUSELECT: the highlighted item's status tip across the status bar, while it has one.
void ShowMenuTip(UINT item, UINT flags, HMENU menu);

// The menu bar of the main window, from the menu table, in the interface's language.
HMENU BuildMainMenu();

// Registers the window class "Qelvo"; 0 on failure.
ATOM RegisterMainWindowClass(HINSTANCE instance);
// Creates the main window (its WM_CREATE builds the child windows).
HWND CreateMainWindow(HINSTANCE instance);
LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Installs the Win32 window's widgets table: before the window is created.
void InstallWin32Widgets();  // with the workers' hooks (workers_win32.cpp)
struct WorkerHooks;
extern const WorkerHooks win32WorkerHooks;

// The parts of the table that files other than widgets_win32.cpp define.
ProgressBar Win32ProgressCreate(int32_t x, int32_t y, int32_t width, int32_t height);
void Win32ProgressMove(ProgressBar bar, int32_t x, int32_t y, int32_t width, int32_t height);
void Win32ProgressSetStep(ProgressBar bar, int32_t step);
void Win32ProgressSetRange(ProgressBar bar, int32_t minimum, int32_t maximum);
void Win32ProgressSetPos(ProgressBar bar, int32_t position);
void Win32ProgressStep(ProgressBar bar);
void Win32ProgressDestroy(ProgressBar bar);
int32_t Win32ShowSortOptionsDialog(SortOptionsForm* form);
int32_t Win32ShowPlaylistDialog(PlaylistForm* form);
void Win32WorkerTakeOneMessage();

// Gives the progress bars of the calling thread the position their steps
// have reached; called before the thread waits on another.
void ShowPendingProgress();
// Destroys the progress bars the calling thread made (a worker's end).
void DestroyOwnBars();

// On the user-interface thread's timer: tree and list whose fill has
// paused draw again (all of them when now is set).
void DrawFinishedFills(bool now);

// Serves messages (the workers' SendMessageW calls among them) until no
// worker runs. User input that arrives meanwhile is dropped.
void WaitForWorkersServingMessages();
// Asks running workers to stop as closing does, then waits for them.
void EndWorkers();
