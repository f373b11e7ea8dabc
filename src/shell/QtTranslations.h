#pragma once

#include "base/Language.h"

#include <QTranslator>

#include <memory>

namespace tambrix::shell {

// Qt's own texts (the file dialog's "Look in" and "File name", the standard buttons, the text field's menu)
// in the window's language: Qt's German translations, qtbase_de from Qt's translations directory, are
// installed in the application while the language is German, and removed for English, Qt's own. Qt tells
// every widget of the change, and the dialogs it makes retranslate themselves.
class QtTranslations {
public:
    QtTranslations() = default;
    QtTranslations(const QtTranslations&) = delete;
    QtTranslations& operator=(const QtTranslations&) = delete;
    ~QtTranslations();

    // Installs or removes the German translations. Where they are not installed on this machine Qt's texts
    // stay English, and that is said once on standard error.
    void follow(Language language);

private:
    std::unique_ptr<QTranslator> m_german; // loaded at the first switch to German
    bool m_loadFailed = false;
    bool m_installed = false;
};

} // namespace tambrix::shell
