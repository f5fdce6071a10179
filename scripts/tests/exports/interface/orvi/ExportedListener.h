#pragma once

// An exported QObject class, declared in an interface folder of its own (as the plug-in
// interface headers are): its signal, its slot and the members moc generates are exported.
#include <QObject>

#define FIXTURE_EXPORT __attribute__((visibility("default")))

namespace Orvi {

class FIXTURE_EXPORT ExportedListener : public QObject {
    Q_OBJECT

public:
    explicit ExportedListener(QObject* parent = nullptr);
    ~ExportedListener() override;
    int count() const;

signals:
    void changed(int count);

public slots:
    void bump();

private:
    int count_ = 0;
};

}  // namespace Orvi
