/*
 * Runs at most one SCPI server on the window's connection and keeps a status bar label in step
 * with it. The dialog in choose() and the saved settings in resume() both pass through
 * options_of(), which turns two text fields into server options or a problem, and then through
 * start(). start() takes the old server down first and throws when the new one cannot listen,
 * which leaves nothing served. The warning it stores in warning_ decides the label's colour,
 * tooltip and wording until stop() clears it.
 */
#include "ui/remote_control.h"

#include <QAbstractSocket>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStatusBar>
#include <QVBoxLayout>

#include <cstdio>
#include <tuple>

#include "ui/contrast.h"

namespace openframe::ui {

namespace {

const QString kAddressKey = QStringLiteral("remote/address");
const QString kAllowKey = QStringLiteral("remote/allow");
const QString kOnKey = QStringLiteral("remote/on");

using Ranges = std::vector<std::pair<QHostAddress, int>>;

QString default_address() {
    return remote::address_text(QHostAddress(QHostAddress::LocalHost), remote::kDefaultScpiPort);
}

// "192.168.1.0/24, 10.0.0.7": a single address is written as the operator
// would write it.
QString ranges_text(const Ranges& ranges) {
    QStringList words;
    for (const auto& [address, bits] : ranges) {
        const int whole = address.protocol() == QAbstractSocket::IPv6Protocol ? 128 : 32;
        words << (bits == whole ? address.toString()
                                : address.toString() + QLatin1Char('/') + QString::number(bits));
    }
    return words.join(QStringLiteral(", "));
}

// remote::exposure_warning decides, and says it on standard error in
// English; the window says it in the operator's language, with the panel's
// way to limit the clients.
QString exposure_text(const remote::ServeOptions& options, std::uint16_t port) {
    if (remote::exposure_warning(options).isEmpty()) {
        return {};
    }
    // The port comes apart from the options because start() passes the one the server reports
    // after listen(), while options_of() has just the one typed.
    const QString where = remote::address_text(options.address, port);
    if (options.allow.empty()) {
        return RemoteControl::tr(
                   "Listening on %1: anyone who can reach this port can drive the "
                   "board; list the allowed clients to limit who can.")
            .arg(where);
    }
    return RemoteControl::tr("Listening on %1: clients from %2 can drive the board.")
        .arg(where, ranges_text(options.allow));
}

// What the dialog's fields give, or why they give nothing.
struct Chosen {
    // Set only when both fields parse; otherwise problem says why. warning is filled only beside
    // options, and stays empty when there is nothing to warn of.
    std::optional<remote::ServeOptions> options;
    QString problem;
    QString warning;
};

Chosen options_of(const QString& address, const QString& allow) {
    Chosen chosen;
    remote::ServeOptions options;
    try {
        // The parser refuses bad text by throwing. It is turned into problem here, so that callers
        // can test options instead of catching.
        std::tie(options.address, options.port) =
            remote::parse_listen_address(address.trimmed().toStdString());
    } catch (const remote::RemoteError& e) {
        chosen.problem = QString::fromStdString(e.what());
        return chosen;
    }
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    for (const QString& word : allow.split(separators, Qt::SkipEmptyParts)) {
        try {
            options.allow.push_back(remote::parse_allowed(word.toStdString()));
        } catch (const remote::RemoteError&) {
            chosen.problem = RemoteControl::tr(
                                 "%1 is no address range: give ranges as "
                                 "192.168.1.0/24 or 10.0.0.7, separated by commas.")
                                 .arg(word);
            return chosen;
        }
    }
    chosen.warning = exposure_text(options, options.port);
    chosen.options = options;
    return chosen;
}

}  // namespace

RemoteControl::RemoteControl(connection::Connection& connection, QMainWindow& window)
    : QObject(&window), connection_(connection), window_(window) {}

RemoteControl::~RemoteControl() {
    // Taken down in the body, while status_ and warning_ still exist: members are destroyed last
    // to first, so both would otherwise go before the server whose signals lead to show_clients().
    server_.reset();
}

void RemoteControl::start(const remote::ServeOptions& options) {
    // The old server goes before the new one listens, so that the same address and port can be
    // chosen again.
    stop();
    // Held in a local until listen() has succeeded, so that server_ is set only for a server that
    // listens; choose() reads it for its check box.
    auto server = std::make_unique<remote::Server>(connection_, options);
    server->listen();
    server_ = std::move(server);
    warning_ = exposure_text(options, server_->port());
    status_ = new QLabel(&window_);
    status_->setObjectName(QStringLiteral("RemoteStatus"));
    const QString serving =
        tr("SCPI on %1").arg(remote::address_text(options.address, server_->port()));
    status_->setToolTip(warning_.isEmpty() ? serving : serving + QLatin1Char('\n') + warning_);
    status_->setAccessibleDescription(warning_);
    if (!warning_.isEmpty()) {
        QPalette palette = status_->palette();
        palette.setColor(
            QPalette::WindowText,
            standing_out(QColor(200, 40, 0), palette.color(QPalette::Window), kTextContrast));
        status_->setPalette(palette);
    }
    window_.statusBar()->addPermanentWidget(status_);
    connect(server_.get(), &remote::Server::clients_changed, this, &RemoteControl::show_clients);
    connect(server_.get(), &remote::Server::message, this, [](const QString& text) {
        std::fprintf(stderr, "openframe-panel: remote: %s\n", text.toLocal8Bit().constData());
    });
    // The label has no text until this call; later changes come through clients_changed.
    show_clients(0);
    if (const QString warning = remote::exposure_warning(options); !warning.isEmpty()) {
        std::fprintf(stderr, "openframe-panel: %s\n", warning.toLocal8Bit().constData());
    }
}

void RemoteControl::stop() {
    // Null before the first start() and also once the status bar has deleted the label, since
    // status_ is a QPointer.
    if (status_) {
        // removeWidget only hides the label and takes it out of the bar, so it is deleted
        // separately.
        window_.statusBar()->removeWidget(status_);
        delete status_;
    }
    // Should the server still signal show_clients() while it goes, the call returns early because
    // the label is already gone.
    server_.reset();
    warning_.clear();
}

void RemoteControl::show_clients(int clients) {
    if (!status_) {
        return;
    }
    if (warning_.isEmpty()) {
        status_->setText(clients == 1 ? tr("Remote: 1 client")
                                      : tr("Remote: %1 clients").arg(clients));
    } else {
        status_->setText(clients == 1 ? tr("Remote, open to the network: 1 client")
                                      : tr("Remote, open to the network: %1 clients").arg(clients));
    }
}

bool RemoteControl::may_serve_again(const remote::ServeOptions& options, const QString& warning) {
    QMessageBox box(QMessageBox::Question, tr("Remote control"),
                    tr("When the panel last ran, it served SCPI to test stations on %1, an "
                       "address other computers can reach. Serve there again now?")
                        .arg(remote::address_text(options.address, options.port)),
                    QMessageBox::Yes | QMessageBox::No, &window_);
    box.setObjectName(QStringLiteral("RemoteResume"));
    box.setInformativeText(warning);
    box.setDefaultButton(QMessageBox::No);
    // Escape or closing the box counts as No too, so serving again takes a deliberate Yes.
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void RemoteControl::resume() {
    const QSettings settings;
    if (!settings.value(kOnKey, false).toBool()) {
        return;
    }
    const Chosen chosen = options_of(settings.value(kAddressKey, default_address()).toString(),
                                     settings.value(kAllowKey).toString());
    // Saved text that no longer parses is passed over without a message here; choose() shows it
    // with its problem when the dialog is next opened.
    if (!chosen.options) {
        return;
    }
    // A No leaves the saved on/off setting as it was, so the question comes again at the next
    // resume().
    if (!chosen.warning.isEmpty() && !may_serve_again(*chosen.options, chosen.warning)) {
        return;
    }
    try {
        start(*chosen.options);
    } catch (const remote::RemoteError& e) {
        window_.statusBar()->showMessage(QString::fromStdString(e.what()));
    }
}

void RemoteControl::choose() {
    QSettings settings;
    QDialog dialog(&window_);
    dialog.setObjectName(QStringLiteral("RemoteControl"));
    dialog.setWindowTitle(tr("Remote control"));
    auto* serve = new QCheckBox(tr("&Serve SCPI to test stations"), &dialog);
    serve->setObjectName(QStringLiteral("RemoteServe"));
    // Shows whether a server runs now, not what was saved: after a resume() that failed or was
    // declined the box is clear.
    serve->setChecked(server_ != nullptr);
    auto* address =
        new QLineEdit(settings.value(kAddressKey, default_address()).toString(), &dialog);
    address->setObjectName(QStringLiteral("RemoteAddress"));
    address->setPlaceholderText(default_address());
    auto* allow = new QLineEdit(settings.value(kAllowKey).toString(), &dialog);
    allow->setObjectName(QStringLiteral("RemoteAllow"));
    allow->setPlaceholderText(tr("every client that can reach the address"));
    // Also what a screen reader says of the field.
    allow->setToolTip(
        tr("Address ranges such as 192.168.1.0/24 or 10.0.0.7, separated by commas "
           "or spaces; empty lets in every client that can reach the address."));
    auto* problem = new QLabel(&dialog);
    problem->setObjectName(QStringLiteral("RemoteProblem"));
    problem->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    auto* form = new QFormLayout;
    form->addRow(serve);
    form->addRow(tr("&Address:"), address);
    form->addRow(tr("Allowed &clients:"), allow);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addLayout(form);
    layout->addWidget(problem);
    layout->addWidget(buttons);
    // Runs at each edit. The label gets the warning when the fields parse and the problem when
    // they do not. Ok is disabled only while serving is checked with fields that do not parse, so
    // the server can be switched off whatever the fields hold.
    const auto check = [&] {
        const Chosen chosen = options_of(address->text(), allow->text());
        problem->setText(chosen.options ? chosen.warning : chosen.problem);
        buttons->button(QDialogButtonBox::Ok)->setEnabled(!serve->isChecked() || chosen.options);
    };
    connect(address, &QLineEdit::textChanged, &dialog, check);
    connect(allow, &QLineEdit::textChanged, &dialog, check);
    connect(serve, &QCheckBox::toggled, &dialog, check);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // The fields were filled before the connections were made, so the first check has to be called
    // directly.
    check();
    while (dialog.exec() == QDialog::Accepted) {
        // Saved before start() is tried: an address that cannot be listened on is still
        // remembered, along with the on setting, even if the operator then cancels, and resume()
        // tries it again.
        settings.setValue(kAddressKey, address->text().trimmed());
        settings.setValue(kAllowKey, allow->text().trimmed());
        settings.setValue(kOnKey, serve->isChecked());
        if (!serve->isChecked()) {
            stop();
            return;
        }
        try {
            // With serving checked, Ok is enabled only when check() found options for these same
            // texts, so the optional holds a value here.
            start(*options_of(address->text(), allow->text()).options);
            return;
        } catch (const remote::RemoteError& e) {
            // Said where the address is, and the dialog stays for another.
            problem->setText(QString::fromStdString(e.what()));
        }
    }
}

}  // namespace openframe::ui
