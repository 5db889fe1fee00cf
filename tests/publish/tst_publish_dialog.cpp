// File -> Publish...: a wrong address or an unsafe credentials file is said
// in the dialog, which stays open; a right one closes it with the options.
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <fstream>

#include "ui/publish_dialog.h"

using openframe::ui::PublishChoice;
using openframe::ui::PublishDialog;

// Drives real dialogs from a table of choices, each either refused with a given phrase or
// accepted. No event loop runs: accept() is called directly and its effect is checked straight
// afterwards.
class PublishDialogTest : public QObject {
    Q_OBJECT
  private slots:
    void refusesUntilRight() {
        QTemporaryDir dir;
        const QString auth = dir.filePath(QStringLiteral("auth"));
        // The temporary stream closes at the end of this statement, so the file is complete before
        // its mode changes. Mode 0644 lets others read it, which is what the "chmod 600" case
        // relies on.
        std::ofstream(auth.toStdString()) << "station\nhunter2\n";
        ::chmod(auth.toLocal8Bit().constData(), 0644);

        const struct {
            PublishChoice choice;
            const char* says;  // nullptr: accepted
        } cases[] = {
            {{QStringLiteral("mqtt://h"), {}, {}}, "prefix"},
            {{QStringLiteral("mqtt://h/p"), QStringLiteral("/ca.crt"), {}}, "mqtts://"},
            {{QStringLiteral("mqtt://h/p"), {}, auth}, "chmod 600"},
            {{QStringLiteral("mqtt://station:hunter2@h/p"), {}, {}}, "credentials file below"},
            {{QStringLiteral("mqtt://h:1884/lab/a"), {}, {}}, nullptr},
            {{QString(), {}, {}}, nullptr},
        };
        for (const auto& c : cases) {
            // A fresh dialog for each row, so no message or result carries over from the row
            // before.
            PublishDialog dialog(c.choice);
            dialog.show();
            dialog.accept();
            QLabel* problem = nullptr;
            for (QLabel* label : dialog.findChildren<QLabel*>()) {
                // Accepted rows search for a control character instead of an empty string, which
                // every label would contain.
                if (label->text().contains(QLatin1String(c.says ? c.says : "\x01"))) {
                    problem = label;
                }
            }
            // A failed check leaves the whole test function, so later rows do not run; the phrase
            // passed along tells which row it was.
            if (c.says != nullptr) {
                QVERIFY2(dialog.isVisible(), c.says);
                QVERIFY2(problem != nullptr, c.says);
                QVERIFY(!problem->text().contains(QLatin1String("hunter2")));
                // A command line's advice is no use in a window.
                QVERIFY(!problem->text().contains(QLatin1String("--mqtt-auth")));
                // The whole text shows, clear of the other rows.
                QVERIFY(problem->height() >= problem->heightForWidth(problem->width()));
                for (QLabel* other : dialog.findChildren<QLabel*>()) {
                    if (other != problem && other->isVisible()) {
                        QVERIFY2(!other->geometry().intersects(problem->geometry()),
                                 qPrintable(other->text()));
                    }
                }
            } else {
                // A new dialog's result is 0, so Accepted shows that accept() went through.
                QCOMPARE(dialog.result(), int(QDialog::Accepted));
                QCOMPARE(dialog.options().has_value(), !c.choice.url.isEmpty());
            }
        }
    }
};

// Supplies main() with the application object that widgets need.
QTEST_MAIN(PublishDialogTest)
#include "tst_publish_dialog.moc"
