#include "ui/remote_control.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QVBoxLayout>

#include <cstdio>

namespace openframe::ui {

namespace {

const QString kAddressKey = QStringLiteral("remote/address");
const QString kOnKey = QStringLiteral("remote/on");

QString default_address() {
    return remote::address_text(QHostAddress(QHostAddress::LocalHost), remote::kDefaultScpiPort);
}

// What the dialog's address gives, or why it gives nothing.
struct Chosen {
    std::optional<remote::ServeOptions> options;
    QString problem;
};

Chosen options_of(const QString& text) {
    Chosen chosen;
    try {
        remote::ServeOptions options;
        std::tie(options.address, options.port) =
            remote::parse_listen_address(text.trimmed().toStdString());
        chosen.options = options;
        chosen.problem = remote::exposure_warning(options);
    } catch (const remote::RemoteError& e) {
        chosen.problem = QString::fromStdString(e.what());
    }
    return chosen;
}

}  // namespace

RemoteControl::RemoteControl(connection::Connection& connection, QMainWindow& window)
    : QObject(&window), connection_(connection), window_(window) {}

RemoteControl::~RemoteControl() {
    server_.reset();
}

void RemoteControl::start(const remote::ServeOptions& options) {
    stop();
    auto server = std::make_unique<remote::Server>(connection_, options);
    server->listen();
    server_ = std::move(server);
    status_ = new QLabel(&window_);
    status_->setObjectName(QStringLiteral("RemoteStatus"));
    status_->setToolTip(
        tr("SCPI on %1").arg(remote::address_text(options.address, server_->port())));
    window_.statusBar()->addPermanentWidget(status_);
    connect(server_.get(), &remote::Server::clients_changed, this, &RemoteControl::show_clients);
    connect(server_.get(), &remote::Server::message, this, [](const QString& text) {
        std::fprintf(stderr, "openframe-panel: remote: %s\n", text.toLocal8Bit().constData());
    });
    show_clients(0);
    if (const QString warning = remote::exposure_warning(options); !warning.isEmpty()) {
        std::fprintf(stderr, "openframe-panel: %s\n", warning.toLocal8Bit().constData());
    }
}

void RemoteControl::stop() {
    if (status_) {
        window_.statusBar()->removeWidget(status_);
        delete status_;
    }
    server_.reset();
}

void RemoteControl::show_clients(int clients) {
    if (status_) {
        status_->setText(clients == 1 ? tr("Remote: 1 client")
                                      : tr("Remote: %1 clients").arg(clients));
    }
}

void RemoteControl::resume() {
    const QSettings settings;
    if (!settings.value(kOnKey, false).toBool()) {
        return;
    }
    const Chosen chosen = options_of(settings.value(kAddressKey, default_address()).toString());
    if (!chosen.options) {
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
    serve->setChecked(server_ != nullptr);
    auto* address =
        new QLineEdit(settings.value(kAddressKey, default_address()).toString(), &dialog);
    address->setObjectName(QStringLiteral("RemoteAddress"));
    address->setPlaceholderText(default_address());
    auto* problem = new QLabel(&dialog);
    problem->setObjectName(QStringLiteral("RemoteProblem"));
    problem->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    auto* form = new QFormLayout;
    form->addRow(serve);
    form->addRow(tr("&Address:"), address);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addLayout(form);
    layout->addWidget(problem);
    layout->addWidget(buttons);
    const auto check = [&] {
        const Chosen chosen = options_of(address->text());
        problem->setText(chosen.problem);
        buttons->button(QDialogButtonBox::Ok)->setEnabled(!serve->isChecked() || chosen.options);
    };
    connect(address, &QLineEdit::textChanged, &dialog, check);
    connect(serve, &QCheckBox::toggled, &dialog, check);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    check();
    while (dialog.exec() == QDialog::Accepted) {
        settings.setValue(kAddressKey, address->text().trimmed());
        settings.setValue(kOnKey, serve->isChecked());
        if (!serve->isChecked()) {
            stop();
            return;
        }
        try {
            start(*options_of(address->text()).options);
            return;
        } catch (const remote::RemoteError& e) {
            // Said where the address is, and the dialog stays for another.
            problem->setText(QString::fromStdString(e.what()));
        }
    }
}

}  // namespace openframe::ui
