#pragma once

// The actions a list editor offers, one bit each; a tab of the editor is available only when its
// bit is set. The tabs run Add, Delete, Update, Replace, so the tab order is not the bit order.
enum EditModeFlags {
    emAdd = 1,
    emUpdate = 2,
    emDelete = 4,
    emReplace = 8,
    emAll = emAdd | emUpdate | emDelete | emReplace
};

// Tab indexes of every list editor.
enum ListEditorTab { tabAddRecord = 0, tabDeleteRecord = 1, tabUpdateRecord = 2, tabReplaceRecord = 3 };
