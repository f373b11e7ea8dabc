/*
 * Switches Qt's own texts between German and English by installing one translator in the
 * application or removing it. The translator is loaded on first need and kept after a removal, so
 * a later switch back to German reads no file.
 */
#include "shell/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>

#include <iostream>

namespace tambrix::shell {

namespace {

constexpr const char* kGermanCatalogue = "qtbase_de";

} // namespace

QtTranslations::~QtTranslations() {
    // The application has to let go of the translator while it still exists; m_german deletes it
    // after this body.
    if (m_installed)
        QCoreApplication::removeTranslator(m_german.get());
}

void QtTranslations::follow(Language language) {
    const bool german = language == Language::German;
    if (german == m_installed)
        return;
    if (!german) {
        QCoreApplication::removeTranslator(m_german.get());
        m_installed = false;
        return;
    }
    // After a failed load m_installed stays false, so a later call for German gets past the early
    // return again; m_loadFailed then prevents another load and a repeated message.
    if (!m_german && !m_loadFailed) {
        auto translator = std::make_unique<QTranslator>();
        const QString directory = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
        if (translator->load(QString::fromLatin1(kGermanCatalogue), directory)) {
            m_german = std::move(translator);
        } else {
            m_loadFailed = true;
            std::cerr << "tambrix: Qt's German texts (" << kGermanCatalogue << ".qm) are not in "
                      << directory.toStdString() << "; Qt's dialogs and buttons stay English\n";
        }
    }
    if (m_german)
        m_installed = QCoreApplication::installTranslator(m_german.get());
}

} // namespace tambrix::shell
