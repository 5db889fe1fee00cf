/*
 * Turns the limit rows into a form and the form back into rows, without touching the settings or
 * the alarm monitor itself. The constructor fills one line of widgets per row, accept() lets the
 * dialog close when the enabled limits agree with each other, and the caller then collects the
 * result through rows(). Widgets and rows are matched by index alone, so widgets_ and initial_
 * have to keep the same order.
 */
#include "ui/limits_dialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "ui/language.h"

namespace openframe::ui {

namespace {

// Relies on the number being the last word of shown_limit(), in every translation too. A text
// without a space would come back whole, since left() takes a negative length as everything.
QString caption_of(const engine::Limit& limit) {
    if (limit.watched == engine::Watched::NoAnswer) {
        return QObject::tr("No answer for more than (s)");
    }
    QString text = shown_limit(limit);
    // "Current above 600" without its number: the spin box holds that.
    return text.left(text.lastIndexOf(QLatin1Char(' ')));
}

}  // namespace

LimitsDialog::LimitsDialog(const LimitRows& rows, QWidget* parent)
    : QDialog(parent), initial_(rows) {
    setObjectName(QStringLiteral("LimitsDialog"));
    setWindowTitle(tr("Limits"));
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(tr("Limit"), this), 0, 0);
    grid->addWidget(new QLabel(tr("Value"), this), 0, 1);
    grid->addWidget(new QLabel(tr("After loops"), this), 0, 2);
    grid->addWidget(new QLabel(tr("Stop the output"), this), 0, 3);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const engine::Limit& limit = rows[i].limit;
        RowWidgets& w = widgets_[i];
        const int line = static_cast<int>(i) + 1;
        const QString name = QStringLiteral("Limit%1").arg(i);
        w.on = new QCheckBox(caption_of(limit), this);
        w.on->setObjectName(name + QStringLiteral("On"));
        w.on->setChecked(rows[i].enabled);
        w.value = new QSpinBox(this);
        w.value->setObjectName(name + QStringLiteral("Value"));
        const auto [low, high] = engine::limit_range(limit.watched);
        // The range comes before the value: a spin box starts at 0 to 99 and clamps what it is
        // given, so 600 set first would become 99.
        w.value->setRange(low, high);
        w.value->setValue(limit.value);
        w.loops = new QSpinBox(this);
        w.loops->setObjectName(name + QStringLiteral("Loops"));
        w.loops->setRange(1, 1000);
        w.loops->setValue(limit.loops);
        // Silence trips when its time is up; there are no loops to count.
        w.loops->setEnabled(limit.watched != engine::Watched::NoAnswer);
        w.stop = new QCheckBox(this);
        w.stop->setObjectName(name + QStringLiteral("Stop"));
        w.stop->setChecked(limit.stop_output);
        grid->addWidget(w.on, line, 0);
        grid->addWidget(w.value, line, 1);
        grid->addWidget(w.loops, line, 2);
        grid->addWidget(w.stop, line, 3, Qt::AlignCenter);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // OK passes through the check in accept(), which may refuse; Cancel closes at once, whatever
    // the fields hold.
    connect(buttons, &QDialogButtonBox::accepted, this, &LimitsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(new QLabel(tr("Stop the output sends Stop (@04stop) when the limit trips; "
                                    "nothing else is ever sent because of an alarm."),
                                 this));
    problem_ = new QLabel(this);
    problem_->setObjectName(QStringLiteral("LimitsProblem"));
    problem_->setWordWrap(true);
    problem_->hide();
    layout->addWidget(problem_);
    layout->addWidget(buttons);
}

// Limits that no value can satisfy would keep an alarm up for good: said
// here, and nothing changes until they are right.
void LimitsDialog::accept() {
    try {
        // Rows that are off are left out, so a contradiction between them and the others does not
        // block OK.
        engine::check_together(enabled_limits(rows()));
    } catch (const engine::LimitError& e) {
        problem_->setText(QString::fromStdString(e.what()));
        problem_->show();
        // Leaving without QDialog::accept() keeps exec() running and the entered values in place.
        return;
    }
    QDialog::accept();
}

LimitRows LimitsDialog::rows() const {
    // Starts from the rows given at construction because no widget holds what is watched or which
    // bound it is; those pass through unchanged.
    LimitRows rows = initial_;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i].enabled = widgets_[i].on->isChecked();
        rows[i].limit.value = widgets_[i].value->value();
        rows[i].limit.loops = widgets_[i].loops->value();
        rows[i].limit.stop_output = widgets_[i].stop->isChecked();
    }
    return rows;
}

}  // namespace openframe::ui
