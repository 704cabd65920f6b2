#include "frontends/common/menu_table.h"

#include "app/command_ids.h"

// The captions are the program's own, byte for byte; the blank ones on the
// bar are ideographic spaces.
const MenuRow kMenuTable[] = {
    {0, kMenuPopup, u"ファイル(&F)"},
    {1, kCommandOpen, u"開く(&O)..."},
    {1, kMenuSeparator, u""},
    {1, kCommandSaveQuick, u"保存(クイック)(&S)"},
    {1, kMenuSeparator, u""},
    {1, kCommandReload, u"再読込み(&R)"},
    {1, kMenuSeparator, u""},
    {1, kCommandSaveComplete, u"保存(完全)(&W)..."},
    {1, kCommandCopy, u"他ドライブにコピー(&C)..."},
    {1, kMenuSeparator, u""},
    {1, kCommandAbort, u"中止(&Q)"},
    {1, kMenuSeparator, u""},
    {1, kCommandExit, u"終了(&X)"},
    {0, kMenuPopup, u"編集(&E)"},
    {1, kCommandMoveUp, u"上に移動(&U)"},
    {1, kCommandMoveDown, u"下に移動(&D)"},
    {1, kMenuPopup, u"ソート(&S)"},
    {2, kCommandSortByName, u"ファイル名(&N)"},
    {2, kCommandSortByYear, u"年(&Y)"},
    {1, kMenuPopup, u"一括ソート(&A)"},
    {2, kCommandBatchByName, u"ファイル名(&N)"},
    {2, kCommandBatchByYear, u"年(&Y)"},
    {2, kCommandBatchBoth, u"両方(&B)"},
    {0, kMenuPopup, u"ツール(&T)"},
    {1, kCommandOpenExplorer, u"エクスプローラを開く(&E)..."},
    {1, kMenuSeparator, u""},
    {1, kCommandRemoveFolders, u"不要フォルダ削除(&D)"},
    {1, kCommandOpenSystemRestore, u"システムの復元を開く(&R)..."},
    {0, kCommandSpacer, u"　　　　"},
    {0, kCommandSaveButton, u"【保存】"},
    {0, kCommandReloadButton, u"【再読込】"},
    {0, kCommandUpButton, u"【上】"},
    {0, kCommandDownButton, u"【下】"},
    {0, kCommandSpacerNarrow, u"　"},
    {0, kCommandAbortButton, u"【中止】"},
};

const size_t kMenuRowCount = sizeof kMenuTable / sizeof kMenuTable[0];
