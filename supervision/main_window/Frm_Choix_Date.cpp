/*
 * Builds the modal date-range dialog and returns its choice. The two editors start at yesterday's
 * and tomorrow's midnights. Each edit updates the matching OLE-date field and clears Saisie_Date.
 * Only OK with an end not before the start sets the flag and closes. choose runs the dialog and
 * reads those fields after it closes.
 */
#include "main_window/Frm_Choix_Date.h"

#include "core/Global_Texts.h"
#include "core/screen_dates.h"
#include "main_window/Form_Style.h"
#include "platform/clock.h"
#include "platform/prompt.h"

#include <QDateTimeEdit>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace tessaly {

Frm_Choix_Date::Frm_Choix_Date(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint)
{
    auto* grid = new QGridLayout(this);
    Label1 = new QLabel(ResText(901), this);
    Label2 = new QLabel(ResText(902), this);
    Msk_Start_Date = new QDateTimeEdit(this);
    Msk_End_Date = new QDateTimeEdit(this);
    for (QDateTimeEdit* e : {Msk_Start_Date, Msk_End_Date}) {
        // The recorders' calendar: every clock time, none skipped or doubled
        // by this machine's summer time.
        e->setTimeSpec(Qt::UTC);
        e->setDisplayFormat(screen_date_time_format(false));
        e->setCalendarPopup(true);
    }
    Cmd_OK = new QPushButton(ResText(162), this);
    Cmd_Cancel = new QPushButton(ResText(161), this);
    Cmd_OK->setDefault(true);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(Msk_Start_Date, 0, 1);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(Msk_End_Date, 1, 1);
    grid->addWidget(Cmd_OK, 2, 0);
    grid->addWidget(Cmd_Cancel, 2, 1);
    ApplyFormStyle(this);
    setWindowTitle(ResText(900));

    // Yesterday's and tomorrow's midnights of today's calendar date.
    const QDate today = platform::app_clock().now().date();
    const QDateTime start = platform::calendar_date_time(today.addDays(-1), QTime(0, 0));
    const QDateTime end = platform::calendar_date_time(today.addDays(1), QTime(0, 0));
    // Set directly: the change handlers are connected only below, so the setDateTime calls reach
    // no handler and the fields would otherwise stay 0.
    start_date = platform::toOleDate(start);
    end_date = platform::toOleDate(end);
    Msk_Start_Date->setDateTime(start);
    Msk_End_Date->setDateTime(end);
    // Any edit voids an earlier validation; only Cmd_OK_Click sets the flag again.
    connect(Msk_Start_Date, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime& t) {
        start_date = platform::toOleDate(t);
        Saisie_Date = false;
    });
    connect(Msk_End_Date, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime& t) {
        end_date = platform::toOleDate(t);
        Saisie_Date = false;
    });
    connect(Cmd_OK, &QPushButton::clicked, this, &Frm_Choix_Date::Cmd_OK_Click);
    connect(Cmd_Cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void Frm_Choix_Date::Cmd_OK_Click()
{
    // Equal dates pass: start 10:00 and end 10:00 is accepted, end 09:59 is refused.
    if (end_date >= start_date) {
        Saisie_Date = true;
        accept();
        return;
    }
    // The dialog stays open after the message so the dates can be corrected.
    platform::prompt().message(QStringLiteral("La date de début doit être inférieure à celle de fin!"),
                               windowTitle(), platform::prompt_icon::Information, platform::prompt_buttons::Ok);
    Saisie_Date = false;
}

std::optional<std::pair<double, double>> Frm_Choix_Date::choose(QWidget* owner)
{
    Frm_Choix_Date dialog(owner);
    // Cancel, Escape or closing the window all return without setting Saisie_Date, which starts
    // false, so they yield nullopt.
    dialog.exec();
    if (!dialog.Saisie_Date)
        return std::nullopt;
    return std::make_pair(dialog.start_date, dialog.end_date);
}

} // namespace tessaly
