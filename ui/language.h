// The panel in the operator's language. The window's own texts go through
// tr(); the texts the engine makes (setting captions, status, "waiting"...)
// stay English in the engine, for recordings, the command-line tool and the
// broker, and are translated here, where the window shows them.
#pragma once

#include <QLocale>
#include <QString>
#include <QTranslator>

#include <optional>
#include <string>

#include "engine/alarms.h"

namespace openframe::ui {

// Whether code names a language ("de", "es", "en", "de_AT"): the value
// --lang takes.
bool is_language_code(const QString& code);

// The locale the panel speaks: the one --lang names, else the system's. It
// becomes the default, so that numbers the window formats follow it too.
QLocale choose_locale(const std::optional<QString>& code);

// Installs the panel's translation for a locale, and Qt's own (the buttons of
// its dialogs) where the system has it. English needs none. Removed again
// when it goes.
class PanelLanguage {
  public:
    explicit PanelLanguage(const QLocale& locale);
    PanelLanguage(const PanelLanguage&) = delete;
    PanelLanguage& operator=(const PanelLanguage&) = delete;

    // Whether the panel's own texts are translated (false for English).
    bool translated() const { return translated_; }

  private:
    QTranslator panel_;
    QTranslator qt_;
    bool translated_ = false;
};

// A text the engine made, in the operator's language; one it does not know
// (a board's version, a port name) comes back as it was.
QString shown_text(const char* english);
QString shown_text(const std::string& english);

// A value as the engine wrote it ("28.060 kHz", "60 %"), translated, with
// the locale's decimal mark: in German "28.060 kHz" would read as 28,060
// thousand.
QString shown_value(const std::string& text);

// "Current above 600", "No answer for 5 s", in the operator's language.
QString shown_limit(const engine::Limit& limit);

}  // namespace openframe::ui
