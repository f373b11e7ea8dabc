#pragma once

#include <QObject>

class QLineEdit;
class QMenuBar;

namespace tambrix::shell {

// The window's keys where Qt's defaults are not what its keyboard users expect:
// - an Alt combination that no enabled accelerator takes types nothing into a guarded text field (Qt would
//   insert its letter, as for a key without Alt);
// - an Alt+letter that several items of a guarded menu bar share ("&Option" and "Inf&o") always opens the
//   first enabled one of them, instead of one and then the next in turn.
class KeyboardRules final : public QObject {
public:
    explicit KeyboardRules(QObject* parent) : QObject(parent) {}

    void guardTextField(QLineEdit* field);
    void guardMenuBar(QMenuBar* bar);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace tambrix::shell
