#pragma once

// The page option dialogs as the editor runs them: the background dialog and the grid dialog,
// each modal, sending the editor its choices as previews while it is up (the background dialog
// messages 1257 and 1256 with the picture and pattern paths, then 1213; the grid dialog 1255
// with each spacing). The editor keeps or undoes the previewed state by the dialog's answer.

#include <QString>

class CNoteEditView;

struct PageBackgroundAnswer {
    bool accepted = false;
    // "Apply to all pages" was checked.
    bool applyToAll = false;
};

class IPageBackgroundDialog {
public:
    virtual ~IPageBackgroundDialog() = default;
    // Shown with the page's picture and pattern file names and its template identifier.
    virtual PageBackgroundAnswer Run(CNoteEditView& view, const QString& picture,
                                     const QString& pattern, const QString& templateUri) = 0;
};

class IPageGridDialog {
public:
    virtual ~IPageGridDialog() = default;
    // Shown with the spacing in force; true for OK.
    virtual bool Run(CNoteEditView& view, int spacing) = 0;
};
