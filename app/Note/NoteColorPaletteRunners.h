#pragma once

// The colour pop-up as the palette of the selection and text forms: each colour button of those
// forms runs a CNoteColorPaletteDlg to its end, and the pop-up's choices reach the form's reports
// while it runs.

// Installs the pop-up as both forms' palette (the program does this when it makes its Toolbox).
void InstallNoteColorPaletteRunners();
// Takes it away again: the forms' colour buttons then open nothing.
void RemoveNoteColorPaletteRunners();
