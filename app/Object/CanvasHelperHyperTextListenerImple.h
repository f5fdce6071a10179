#pragma once

// Receives the taps on links in the note's text boxes: a web or e-mail address is offered in the
// hypertext box, which opens it with the desktop (a web address only as http or https, an e-mail
// address only as a plain address) or selects it as text in its box. Other kinds are ignored.
// Made by the panel connector when it binds its view; UI thread only.

#include <QString>
#include <QUrl>

#include "CanvasHelper/CanvasHelperListener.h"

class CObjectPanelConnector;

namespace Orvi {
class ObjectBase;
}

class CanvasHelperHyperTextListenerImple
    : public ControlCore::CanvasHelperListener::CanvasHelperHyperTextListener {
public:
    // The kinds of hypertext the canvas reports.
    static constexpr int kEmailAddress = 1;
    static constexpr int kPhoneNumber = 2;
    static constexpr int kWebAddress = 3;
    static constexpr int kDate = 4;
    // Links longer than this are not opened.
    static constexpr int kMaxAddressLength = 2048;

    explicit CanvasHelperHyperTextListenerImple(CObjectPanelConnector* connector);
    ~CanvasHelperHyperTextListenerImple() override;

    void onSelected(QString text, int kind, Orvi::ObjectBase* object) override;

    // What the first button opens for a link of the kind: an http or https address (a text
    // without a scheme gets "http://"), or "mailto:" and a plain address; an invalid URL for
    // anything else.
    static QUrl addressToOpen(const QString& text, int kind);

private:
    CObjectPanelConnector* m_connector;
};
