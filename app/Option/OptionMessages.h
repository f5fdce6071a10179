#pragma once

// The messages inside the options dialog.
enum OptionMessage : int {
    kOptionChanged = 1281,     // a page to the dialog: something changed, Apply is enabled
    kOptionShowFolder = 1282,  // the dialog to the General page: show the stored data folder
    kOptionFocus = 1283,       // a page to the dialog: focus OK (wParam 1) or the tab control
};
