#include "shell/KeyboardRules.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QShortcutEvent>

namespace tambrix::shell {

namespace {

// An Alt+letter that reaches a text field as a key press was taken by no accelerator.
bool typesWithAlt(const QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    return key->modifiers().testFlag(Qt::AltModifier) && !key->text().isEmpty();
}

// Opens or triggers the first enabled item of the menu bar that has `key` as its mnemonic; false when none
// has.
bool activateFirstWithMnemonic(QMenuBar& bar, const QKeySequence& key) {
    for (QAction* action : bar.actions()) {
        if (!action->isEnabled() || !action->isVisible() || QKeySequence::mnemonic(action->text()) != key)
            continue;
        if (action->menu())
            bar.setActiveAction(action);
        else
            action->trigger();
        return true;
    }
    return false;
}

} // namespace

void KeyboardRules::guardTextField(QLineEdit* field) {
    field->installEventFilter(this);
}

void KeyboardRules::guardMenuBar(QMenuBar* bar) {
    bar->installEventFilter(this);
}

bool KeyboardRules::eventFilter(QObject* watched, QEvent* event) {
    if (qobject_cast<QLineEdit*>(watched) && typesWithAlt(event))
        return true;
    if (auto* bar = qobject_cast<QMenuBar*>(watched); bar && event->type() == QEvent::Shortcut) {
        // Qt hands an ambiguous mnemonic to each of its owners in turn; the first one takes every press.
        const auto* shortcut = static_cast<const QShortcutEvent*>(event);
        if (shortcut->isAmbiguous() && activateFirstWithMnemonic(*bar, shortcut->key()))
            return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tambrix::shell
