/*
 * Chooses the locale, installs the translation catalogues and turns the engine's English texts
 * into what the window shows. choose_locale() sets the default locale that shown_value() later
 * reads for its decimal mark, and PanelLanguage loads the catalogues that the translate() calls
 * search. The English text itself is the lookup key, so a text changed in the engine loses its
 * translation until the catalogue follows.
 */
#include "ui/language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QRegularExpression>

namespace openframe::ui {

namespace {

// The context the engine's texts are translated in.
constexpr const char* kEngineContext = "EngineText";

// Every text of the engine the window shows, for lupdate to collect; the
// engine itself must not know Qt.
[[maybe_unused]] constexpr const char* kEngineTexts[] = {
    QT_TRANSLATE_NOOP("EngineText", "Frequency"),
    QT_TRANSLATE_NOOP("EngineText", "Power"),
    QT_TRANSLATE_NOOP("EngineText", "PWM period"),
    QT_TRANSLATE_NOOP("EngineText", "PWM ratio"),
    QT_TRANSLATE_NOOP("EngineText", "Fast sweeping"),
    QT_TRANSLATE_NOOP("EngineText", "Sweeping"),
    QT_TRANSLATE_NOOP("EngineText", "Tracking range"),
    QT_TRANSLATE_NOOP("EngineText", "Phase"),
    QT_TRANSLATE_NOOP("EngineText", "Curent"),
    QT_TRANSLATE_NOOP("EngineText", "Tracking"),
    QT_TRANSLATE_NOOP("EngineText", "Poti"),
    QT_TRANSLATE_NOOP("EngineText", "AC current"),
    QT_TRANSLATE_NOOP("EngineText", "waiting......."),
    QT_TRANSLATE_NOOP("EngineText", "Unknown"),
    QT_TRANSLATE_NOOP("EngineText", "Status - unknown"),
    QT_TRANSLATE_NOOP("EngineText", "Status - OFF"),
    QT_TRANSLATE_NOOP("EngineText", "Status - ON"),
    QT_TRANSLATE_NOOP("EngineText", "Status - Blocking"),
    QT_TRANSLATE_NOOP("EngineText", "Status - Overvoltage"),
    QT_TRANSLATE_NOOP("EngineText", "Status - Overcurrent"),
};

QString watched_caption(engine::Watched watched) {
    switch (watched) {
        case engine::Watched::Phase:
            return QCoreApplication::translate("EngineText", "Phase");
        case engine::Watched::Current:
            return QCoreApplication::translate("EngineText", "Current");
        case engine::Watched::Tracking:
            return QCoreApplication::translate("EngineText", "Tracking");
        case engine::Watched::AcCurrent:
            return QCoreApplication::translate("EngineText", "AC current");
        case engine::Watched::NoAnswer:
            break;
    }
    return QCoreApplication::translate("EngineText", "No answer");
}

}  // namespace

bool is_language_code(const QString& code) {
    // Accepts "de", "de_AT" and "de-AT", but not "DE" or "german".
    static const QRegularExpression form(QStringLiteral("^[a-z]{2,3}([_-][A-Za-z]{2,4})?$"));
    if (!form.match(code).hasMatch()) {
        return false;
    }
    // The form alone is not enough: for a well-formed code that names no language, such as "xx",
    // QLocale falls back to the C locale.
    const QLocale::Language language = QLocale(code).language();
    return language != QLocale::C && language != QLocale::AnyLanguage;
}

QLocale choose_locale(const std::optional<QString>& code) {
    const QLocale locale = code ? QLocale(*code) : QLocale::system();
    QLocale::setDefault(locale);
    return locale;
}

// Qt searches the translator installed last first, so the panel's catalogue goes in after Qt's and
// wins where both know a text. The application keeps pointers to both members, so this object has
// to live as long as the window shows translated texts.
PanelLanguage::PanelLanguage(const QLocale& locale) {
    if (qt_.load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(&qt_);
    }
    translated_ = panel_.load(locale, QStringLiteral("openframe"), QStringLiteral("_"),
                              QStringLiteral(":/i18n"));
    if (translated_) {
        QCoreApplication::installTranslator(&panel_);
    }
}

QString shown_text(const char* english) {
    return QCoreApplication::translate(kEngineContext, english);
}

QString shown_text(const std::string& english) {
    // Untranslated texts come from the board too (its version): bytes, not
    // UTF-8, as the boxes have always shown them.
    const QString translated = QCoreApplication::translate(kEngineContext, english.c_str());
    // translate() hands back its source, decoded as UTF-8, when it finds nothing. An equal result
    // therefore means untranslated, and the bytes are decoded again one by one: a lone 0xB0
    // becomes a degree sign instead of a replacement character.
    return translated == QString::fromUtf8(english) ? QString::fromLatin1(english) : translated;
}

QString shown_value(const std::string& text) {
    QString shown = shown_text(text);
    // Matches only a number at the very start with a digit on both sides of the point. In German
    // the point at index 2 of "28.060 kHz" becomes a comma, giving "28,060 kHz", while "60 %"
    // stays as it is.
    static const QRegularExpression decimal(QStringLiteral("^-?\\d+(\\.)\\d"));
    if (const QRegularExpressionMatch match = decimal.match(shown); match.hasMatch()) {
        shown.replace(match.capturedStart(1), 1, QLocale().decimalPoint());
    }
    return shown;
}

QString shown_limit(const engine::Limit& limit) {
    // The bound plays no part here: silence is only ever measured as a time that has run out.
    if (limit.watched == engine::Watched::NoAnswer) {
        return QCoreApplication::translate("EngineText", "No answer for %1 s").arg(limit.value);
    }
    // Each arg() fills the lowest placeholder left, so the caption has to come before the value; a
    // translation may still put %2 ahead of %1.
    return (limit.bound == engine::Bound::Above
                ? QCoreApplication::translate("EngineText", "%1 above %2")
                : QCoreApplication::translate("EngineText", "%1 below %2"))
        .arg(watched_caption(limit.watched))
        .arg(limit.value);
}

}  // namespace openframe::ui
