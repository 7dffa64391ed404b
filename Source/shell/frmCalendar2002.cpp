/*
 * A calendar dialog that shows the statistical week of the chosen date and remembers the last date
 * clicked through CCalendar, opening on the remembered date when one can be read. A single click
 * shows the week, stores the date and moves focus to Close; a double-click or Enter does the same
 * but leaves focus in the calendar. Errors from CCalendar are swallowed both when reading and when
 * storing, so the dialog always opens and every click still shows its week.
 */
#include "frmCalendar2002.h"

#include "CCalendar.h"
#include "MInterface.h"
#include "system/ProgramDateFormat.h"
#include "ui_frmCalendar2002.h"

frmCalendar2002::frmCalendar2002(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::frmCalendar2002>()) {
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    ui->MonthView->setDateRange(QDate(1753, 1, 1), QDate(9999, 12, 31));
    ui->MonthView->setSelectedDate(startingDate());
    connect(ui->MonthView, &QCalendarWidget::clicked, this, &frmCalendar2002::MonthView_DateClick);
    // A double-click, or Enter on a date chosen with the keys.
    connect(ui->MonthView, &QCalendarWidget::activated, this, &frmCalendar2002::MonthView_DblClick);
    connect(ui->cmdClose, &QPushButton::clicked, this, &frmCalendar2002::cmdClose_Click);
    Form_Load();
}

frmCalendar2002::~frmCalendar2002() = default;

void frmCalendar2002::showWeekOf(const QDate& date) {
    ui->lblStatisticalWeek->setText(QString::number(MInterface::StatisticalWeek(date)));
    // m_chosenDate holds the date in CCalendar's text form, updated on opening and on every click.
    m_chosenDate = CCalendar::dateText(date);
}

void frmCalendar2002::Form_Load() {
    // Every step stands alone: a remembered date that cannot be read leaves the calendar's own.
    m_focusToClose = true;
    QString remembered;
    try {
        remembered = CCalendar().frmCalendar_GetRecentDate();
    } catch (...) {
    }
    QDate d = ui->MonthView->selectedDate();
    // A text shorter than ten characters is ignored unparsed; a longer one must parse, otherwise
    // the selection from startingDate stays.
    if (remembered.size() >= 10) {
        const QDateTime parsed = ProgramDateFormat::parse(remembered);
        if (parsed.isValid()) {
            d = parsed.date();
            ui->MonthView->setSelectedDate(d);
        }
    }
    showWeekOf(d);
}

void frmCalendar2002::MonthView_DateClick(const QDate& date) {
    showWeekOf(date);
    // Only Form_Load sets the flag, so after one double-click focus stays in the calendar for the
    // rest of this dialog's life.
    if (m_focusToClose) ui->cmdClose->setFocus();
    try {
        // The year, month and day go separately alongside the date itself; a failure here leaves
        // only the next opening without this date.
        CCalendar().frmCalendar_StoreDates(date.year(), date.month(), date.day(), date);
    } catch (...) {
        // The dialog reports nothing; an unremembered date only costs the next opening.
    }
}

void frmCalendar2002::MonthView_DblClick(const QDate& date) {
    m_focusToClose = false;
    MonthView_DateClick(date);
}

void frmCalendar2002::cmdClose_Click() {
    accept();
}
