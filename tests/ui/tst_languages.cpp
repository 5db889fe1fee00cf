// The panel in German and Spanish: the main window and its menus leave no
// English behind but names, units and numbers; --lang overrides the system's
// language; and the files the panel writes stay the same whatever language
// and locale it runs in, for the scripts and programs that read them.
#include <QAbstractButton>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <locale>
#include <memory>
#include <sstream>
#include <string>

#include "session/preset.h"
#include "session/recorder.h"
#include "tests/ui/window_fixture.h"
#include "ui/command_line.h"
#include "ui/language.h"
#include "ui/main_window.h"

using namespace openframe;

namespace {

// One text together with the place it was found. The lists of these are compared by position, so
// two of them only match up when texts_of walked the same kind of window; where serves may_stay
// and the failure messages.
struct Shown {
    QString where;
    QString text;
};

// Empty texts are left out. A text that is empty in one language but not in the other therefore
// changes the length of the list, which the size comparison in theWindowLeavesNoEnglishBehind
// catches before it pairs entries by index.
void add(std::vector<Shown>& texts, const QString& where, const QString& text) {
    if (!text.isEmpty()) {
        texts.push_back({where, text});
    }
}

// Every text the operator can see or hear in the window and its menus, in an
// order that is the same for every language.
std::vector<Shown> texts_of(ui::MainWindow& window) {
    std::vector<Shown> texts;
    add(texts, QStringLiteral("title"), window.windowTitle());
    for (QWidget* w : window.findChildren<QWidget*>()) {
        // A widget without an object name goes under its class name, such as QLabel, so that a
        // failure message still gives a hint where to look.
        const QString where = w->objectName().isEmpty()
                                  ? QString::fromLatin1(w->metaObject()->className())
                                  : w->objectName();
        if (auto* label = qobject_cast<QLabel*>(w)) {
            add(texts, where, label->text());
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            add(texts, where, button->text());
        } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            add(texts, where, edit->text());
        }
        add(texts, where + QStringLiteral(" tooltip"), w->toolTip());
        add(texts, where + QStringLiteral(" accessible name"), w->accessibleName());
        add(texts, where + QStringLiteral(" accessible description"), w->accessibleDescription());
    }
    // Each title on the bar must open a menu, as its items are read straight from it. The walk
    // goes one level deep, and a separator without text is dropped by add.
    for (QAction* title : window.menuBar()->actions()) {
        add(texts, QStringLiteral("menu"), title->text());
        for (QAction* item : title->menu()->actions()) {
            add(texts, title->text(), item->text());
        }
    }
    return texts;
}

// What may read the same in every language: numbers and units, port names,
// a box's own name standing in for a value not read yet, and the words German
// shares with English.
bool may_stay(const Shown& shown) {
    // Both alternatives are anchored at both ends, so the whole text has to match. "400 ms" passes
    // as digits, a space and a unit, and "Status" passes as a listed word, but "Status - ON"
    // matches neither and has to be translated.
    static const QRegularExpression names_and_units(
        QStringLiteral("^([0-9 .,%:-]|kHz|ms|COM[0-9]+)*$|^(Phase|Status|Version|min|max)$"));
    // The second condition lets through a box that still shows its own name: "Ephase" found in the
    // widget Ephase. Any text that where begins with passes this way, which is why add must keep
    // empty texts out.
    return names_and_units.match(shown.text).hasMatch() || shown.where.startsWith(shown.text);
}

// Alt and a letter reach one item of a menu or the menu bar, not two.
void check_mnemonics(const QString& where, const QList<QAction*>& actions) {
    QStringList taken;
    for (const QAction* action : actions) {
        // "&Datei" gives Alt+D. A text without a marked letter gives an empty sequence and is
        // skipped, or two such items would count as a clash with each other.
        const QKeySequence key = QKeySequence::mnemonic(action->text());
        if (key.isEmpty()) {
            continue;
        }
        const QString name = key.toString();
        // A failure here returns from this helper only: the test is marked as failed, but its
        // caller goes on to the next menu.
        QVERIFY2(!taken.contains(name), qPrintable(where + QStringLiteral(": ") + name +
                                                   QStringLiteral(" twice, in ") + action->text()));
        taken << name;
    }
}

// The menu bar's Alt letters and the panel buttons' share one window.
void check_window_mnemonics(ui::MainWindow& window) {
    // Titles and button captions go into one list first, so a clash between a menu and a button is
    // found as well as one within either group. Items inside the menus are left to
    // check_mnemonics, since their letters count only while their menu is open.
    QStringList taken;
    QStringList texts;
    for (const QAction* title : window.menuBar()->actions()) {
        texts << title->text();
    }
    for (const QAbstractButton* button : window.panel().findChildren<QAbstractButton*>()) {
        texts << button->text();
    }
    for (const QString& text : texts) {
        const QString key = QKeySequence::mnemonic(text).toString();
        if (key.isEmpty()) {
            continue;
        }
        QVERIFY2(!taken.contains(key), qPrintable(key + QStringLiteral(" twice, in ") + text));
        taken << key;
    }
}

// A file that cannot be opened gives an empty string, so the searches in the result fail instead
// of passing unnoticed.
std::string text_of(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

class LanguagesTest : public QObject {
    Q_OBJECT

  private slots:
    // Qt runs this after each data row. The default locale belongs to the whole process, so
    // without the reset one row's number format could reach the next.
    void cleanup() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void theWindowLeavesNoEnglishBehind_data() {
        QTest::addColumn<QString>("code");
        QTest::newRow("German") << QStringLiteral("de");
        QTest::newRow("Spanish") << QStringLiteral("es");
    }
    void theWindowLeavesNoEnglishBehind() {
        QFETCH(QString, code);
        // The English list has to be taken before the PanelLanguage below exists. The window is a
        // temporary that is gone at the end of the statement; the list holds its own copies of the
        // texts.
        const std::vector<Shown> english = texts_of(*test_support::fresh_window());
        check_window_mnemonics(*test_support::fresh_window());

        // Declared ahead of the window, so the language is in place before the window is built and
        // outlives it.
        const ui::PanelLanguage language(ui::choose_locale(code));
        QVERIFY(language.translated());
        const auto window = test_support::fresh_window();
        const std::vector<Shown> translated = texts_of(*window);
        QCOMPARE(translated.size(), english.size());
        // Equal sizes were checked above, so index i stays in range in both lists. A pair that
        // differs passes; a pair that is the same passes only when may_stay accepts the English
        // text.
        for (std::size_t i = 0; i < english.size(); ++i) {
            QVERIFY2(translated[i].text != english[i].text || may_stay(english[i]),
                     qPrintable(english[i].where + QStringLiteral(": ") + english[i].text));
        }

        // Translations mark letters of their own, "&File" against "&Datei", so a clash can exist
        // in one language alone.
        check_window_mnemonics(*window);
        for (QAction* title : window->menuBar()->actions()) {
            check_mnemonics(title->text(), title->menu()->actions());
        }
        // The panel keeps its size in every language: each caption must fit.
        for (const QLabel* label : window->panel().findChildren<QLabel*>()) {
            // A wrapping label must not need more height than it has at its present width. One
            // that does not wrap may run past its own edge but not past the panel's: at x 300 with
            // a text 120 pixels wide, the panel must be at least 420 wide.
            const bool fits =
                label->wordWrap()
                    ? label->heightForWidth(label->width()) <= label->height()
                    : label->x() + label->fontMetrics().horizontalAdvance(label->text()) <=
                          window->panel().width();
            QVERIFY2(fits, qPrintable(label->text()));
        }
        const QLabel* status = control<QLabel>(*window, "Ls");
        for (const char status_code : {'0', '1', '2', '3', '4'}) {
            // A fresh window shows at most one of these texts, so each is measured without being
            // set. The rectangle has the label's width and ample height, so the width alone
            // decides where lines break.
            const QString text = ui::shown_text(engine::status_view(status_code)->text);
            const QRect needs = status->fontMetrics().boundingRect(
                QRect(0, 0, status->width(), 1000), Qt::TextWordWrap, text);
            QVERIFY2(needs.height() <= status->height(), qPrintable(text));
        }
        for (const QAbstractButton* button : window->panel().findChildren<QAbstractButton*>()) {
            // Eight pixels are kept for the button's frame: a button 80 wide takes a text of at
            // most 71. The & before the marked letter is measured too, so the check errs on the
            // strict side.
            QVERIFY2(button->fontMetrics().horizontalAdvance(button->text()) < button->width() - 8,
                     qPrintable(button->text()));
        }
    }

    // The engine's texts, translated where the window shows them, and its
    // numbers with the locale's decimal mark.
    void engineTextsAreTranslatedAtTheWindow_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("shown");
        QTest::newRow("de frequency") << "de"
                                      << "28.060 kHz"
                                      << "28,060 kHz";
        QTest::newRow("de status") << "de"
                                   << "Status - ON"
                                   << "Status - EIN";
        // The dot in a version is no decimal mark and must not turn into a comma.
        QTest::newRow("de version") << "de"
                                    << "SR1.2"
                                    << "SR1.2";
        QTest::newRow("es frequency") << "es"
                                      << "19.020 kHz"
                                      << "19,020 kHz";
        QTest::newRow("es waiting") << "es"
                                    << "waiting......."
                                    << "esperando.......";
        QTest::newRow("en frequency") << "en"
                                      << "28.060 kHz"
                                      << "28.060 kHz";
    }
    void engineTextsAreTranslatedAtTheWindow() {
        QFETCH(QString, code);
        QFETCH(QString, english);
        QFETCH(QString, shown);
        const ui::PanelLanguage language(ui::choose_locale(code));
        QCOMPARE(ui::shown_value(english.toStdString()), shown);
    }

    // The test runs with LANG=de_DE.UTF-8: without --lang the panel speaks
    // German, with it the language named.
    void langOverridesTheSystemLanguage_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("file_menu");
        QTest::newRow("system") << QStringList{} << "&Datei";
        QTest::newRow("--lang en") << QStringList{"--lang", "en"} << "&File";
        QTest::newRow("--lang es") << QStringList{"--lang", "es"} << "&Archivo";
    }
    void langOverridesTheSystemLanguage() {
        QFETCH(QStringList, args);
        QFETCH(QString, file_menu);
        QCommandLineParser parser;
        ui::describe_options(parser);
        // The parser takes the first entry as the program's name and not as an option, so one is
        // put in front of the row's arguments.
        const ui::PanelLine line =
            ui::parse_panel_line(parser, QStringList{QStringLiteral("openframe-panel")} + args);
        const ui::PanelLanguage language(ui::choose_locale(line.lang));
        const auto window = test_support::fresh_window();
        QCOMPARE(window->menuBar()->actions().front()->text(), file_menu);
    }

    // Written in German, with the German translation in force: the numbers
    // keep their dot and the keys, columns and texts stay English.
    void sessionFilesStayTheSameInAGermanLocale() {
        const char* german = std::setlocale(LC_ALL, "de_DE.UTF-8");
        // A null result means the locale is not installed. The decimal point is checked as well,
        // because without a comma in force the test would prove nothing.
        if (german == nullptr || *std::localeconv()->decimal_point != ',') {
            // On a CI machine a missing locale is a failure, so the check cannot drop out there
            // unnoticed; elsewhere the test is skipped.
            if (std::getenv("CI") != nullptr) {
                QFAIL("the de_DE.UTF-8 locale is missing (package locales, locale-gen)");
            }
            QSKIP("no de_DE.UTF-8 locale here: install locales and generate it");
        }
        // Streams take the global C++ locale when they are constructed, so this has to come before
        // the recorder and the preset open theirs.
        std::locale::global(std::locale("de_DE.UTF-8"));
        const ui::PanelLanguage language(ui::choose_locale(QStringLiteral("de")));
        QVERIFY(language.translated());
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const std::filesystem::path root = dir.path().toStdString();

        const session::TimePoint start{std::chrono::milliseconds{1'700'000'000'000}};
        session::TimePoint now = start;
        {
            // The clock is a lambda reading now by reference, so moving now by 1250 ms gives
            // exactly 1.250 in the seconds column. The enclosing block destroys the recorder
            // before run.csv is read back.
            session::Recorder recorder(root / "run.csv", session::Overwrite::No,
                                       [&now] { return now; });
            engine::Reading loop;
            loop.pass = engine::Reading::Pass::Loop;
            loop.status = engine::kStatusOn;
            // Status is the one field marked, so the setting columns of this row stay empty: the
            // run of commas searched for below.
            loop.mark(engine::Field::Status);
            now += std::chrono::milliseconds{1250};
            recorder.on_reading(loop);
            engine::Reading first;
            first.settings = {172, 60, 50, 40, 7, 3, 10};
            // With every setting marked the row carries all seven values, f = 172 also as 28.060
            // kHz.
            for (const engine::Setting s : engine::kAllSettings) {
                first.mark(engine::field_of(s));
            }
            recorder.on_reading(first);
        }
        session::Preset preset{.version = "SR1.2",
                               .saved = "2026-12-16T00:41:02Z",
                               .settings = {172, 60, 50, 40, 7, 3, 10}};
        preset.limits.push_back(
            {.limit = {.watched = engine::Watched::Current, .value = 650}, .on = true});
        session::save_preset(root / "preset.json", preset);

        // Put back ahead of the checks, because a failing one returns at once and would leave the
        // German locale to whatever runs next.
        std::setlocale(LC_ALL, "C");
        std::locale::global(std::locale::classic());
        const std::string recording = text_of(root / "run.csv");
        QVERIFY2(recording.starts_with("time,seconds,f,frequency_khz,p,"), recording.c_str());
        QVERIFY2(recording.find(",1.250,,,,,,,,,,,,,,1,Status - ON,") != std::string::npos,
                 recording.c_str());
        // A decimal comma would write 28,060 here and push each later value one column to the
        // right.
        QVERIFY2(recording.find(",172,28.060,60,50,40,7,3,10,") != std::string::npos,
                 recording.c_str());
        const std::string json = text_of(root / "preset.json");
        // The limit set above, Current with 650, is stored as the English text "current>650"
        // despite the German translation.
        QVERIFY2(json.find("\"settings\": {") != std::string::npos &&
                     json.find("\"f\": 172") != std::string::npos &&
                     json.find("\"limit\": \"current>650\"") != std::string::npos,
                 json.c_str());
    }
};

QTEST_MAIN(LanguagesTest)
#include "tst_languages.moc"
