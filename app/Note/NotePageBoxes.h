#pragma once

// The dialogs the editor's page menu opens that other windows provide: the page bookmark dialog
// and the template chooser. The editor holds them (not owned); without one the menu's entry is
// disabled.

#include <QString>

class QWidget;

// The page bookmark dialog, modal: in edit mode it starts from the page's title and colour,
// else it makes a new bookmark. On OK true with the chosen title and colour name ("color01" to
// "color12").
class IPageIndexBox {
public:
    virtual ~IPageIndexBox() = default;
    // The page the next run works on (a removal from the dialog acts on it).
    virtual void SetPage(int page) { (void)page; }
    virtual bool Run(QWidget* parent, bool editMode, const QString& title, const QString& colour,
                     QString* chosenTitle, QString* chosenColour) = 0;
};

// The template chooser in change-template mode, filtered by orientation (1 portrait, 2
// landscape): its result, 10 + the position within the orientation's group for a choice; and
// the catalogue's full path of the template at an index ("" outside the catalogue).
class ITemplateChooser {
public:
    virtual ~ITemplateChooser() = default;
    virtual int Choose(QWidget* parent, int orientationFilter) = 0;
    virtual QString TemplatePath(int index) const = 0;
};
