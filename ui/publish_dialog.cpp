/*
 * Asks for an MQTT broker address and two optional files, and closes on OK only when
 * publish_options accepts them. accept() either stores the checked result in options_ or shows the
 * reason in problem_ and keeps the dialog open. After acceptance the caller takes the texts from
 * choice() and the checked result from options(). An empty address is accepted too and leaves
 * options() empty, which means stop.
 */
#include "ui/publish_dialog.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "publish/errors.h"

namespace openframe::ui {

namespace {

// Puts the field and a Browse button in one row widget, which becomes the field's parent through
// its layout. The field is also the connection's context, so the click handler goes when the field
// does.
QWidget* with_browse(QLineEdit* edit, const QString& title, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(edit);
    auto* browse = new QPushButton(QObject::tr("Browse\u2026"), row);
    layout->addWidget(browse);
    QObject::connect(browse, &QPushButton::clicked, edit, [edit, title, parent] {
        const QString file = QFileDialog::getOpenFileName(parent, title, edit->text());
        // Cancelling the file dialog gives an empty name, which must not wipe the path already
        // there.
        if (!file.isEmpty()) {
            edit->setText(file);
        }
    });
    return row;
}

// A field holding only spaces counts as no file, so publish_options gets nullopt rather than an
// empty path.
std::optional<std::string> file_or_none(const QLineEdit* edit) {
    const QString text = edit->text().trimmed();
    if (text.isEmpty()) {
        return std::nullopt;
    }
    return text.toStdString();
}

}  // namespace

PublishDialog::PublishDialog(const PublishChoice& shown, QWidget* parent)
    : QDialog(parent),
      url_(new QLineEdit(shown.url, this)),
      ca_(new QLineEdit(shown.ca_file, this)),
      auth_(new QLineEdit(shown.auth_file, this)),
      problem_(new QLabel(this)) {
    setWindowTitle(tr("Publish"));
    url_->setObjectName(QStringLiteral("publishUrl"));
    url_->setPlaceholderText(QStringLiteral("mqtt://HOST[:PORT]/PREFIX"));
    url_->setMinimumWidth(320);
    auto* form = new QFormLayout;
    form->addRow(new QLabel(tr("Readings, state and events go to an MQTT broker; nothing is "
                               "received from it. Leave the address empty to stop."),
                            this));
    form->addRow(tr("Broker &address:"), url_);
    form->addRow(tr("&CA certificate (mqtts):"), with_browse(ca_, tr("CA certificate"), this));
    form->addRow(tr("C&redentials file:"), with_browse(auth_, tr("Credentials file"), this));
    form->addRow(new QLabel(tr("The credentials file holds the user name and the password on two "
                               "lines and only its owner may read it; without it "
                               "OPENFRAME_MQTT_USER and OPENFRAME_MQTT_PASSWORD are used."),
                            this));
    // Reaches the labels created with the dialog as parent. The captions made by addRow have no
    // parent until the form joins the layout below, so they stay unwrapped.
    for (QLabel* label : findChildren<QLabel*>()) {
        label->setWordWrap(true);
    }
    // Below the form, not a row of it: a form row does not grow with a
    // wrapped text, which then overlaps the rows around it or is cut off.
    problem_->setObjectName(QStringLiteral("publishProblem"));
    problem_->setWordWrap(true);
    problem_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    problem_->hide();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // OK goes through the override, so the dialog cannot close on it before the fields are
    // checked.
    connect(buttons, &QDialogButtonBox::accepted, this, &PublishDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &PublishDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(problem_);
    layout->addWidget(buttons);
    // The window's minimum size follows the layout, so it cannot be squeezed below what its
    // contents need once problem_ is visible.
    layout->setSizeConstraint(QLayout::SetMinimumSize);
}

void PublishDialog::show_problem(const QString& text) {
    problem_->setText(text);
    problem_->show();
    // Comes after show() because a hidden label takes no space in the layout.
    adjustSize();
}

PublishChoice PublishDialog::choice() const {
    // Trimmed the same way as in accept(), so the remembered texts are the ones that were checked.
    return PublishChoice{url_->text().trimmed(), ca_->text().trimmed(), auth_->text().trimmed()};
}

// Checked here, so a wrong address or an unsafe file is said in the dialog
// and nothing changes until it is right.
void PublishDialog::accept() {
    // Drops the result of an earlier attempt, so options() cannot return it after a failed check
    // or a cleared address.
    options_.reset();
    // With no address the two files are not checked either, so a bad path cannot prevent stopping.
    if (!url_->text().trimmed().isEmpty()) {
        try {
            options_ = publish::publish_options(url_->text().trimmed().toStdString(),
                                                file_or_none(ca_), file_or_none(auth_));
        } catch (const publish::CredentialsInAddress&) {
            // Has its own text, since the operator has to move the credentials elsewhere rather
            // than correct the address. Returning without QDialog::accept() keeps the dialog open
            // with the fields as typed.
            show_problem(
                tr("A user name or password does not go in the address. Choose a "
                   "credentials file below, or set OPENFRAME_MQTT_USER and "
                   "OPENFRAME_MQTT_PASSWORD before starting the panel."));
            return;
        } catch (const publish::PublishError& error) {
            show_problem(QString::fromStdString(error.what()));
            return;
        }
    }
    QDialog::accept();
}

}  // namespace openframe::ui
