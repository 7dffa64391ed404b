#pragma once

#include <QDate>
#include <QDialog>
#include <memory>

namespace Ui {
class frmCalendar2002;
}

// The calendar: pick a date, see its statistical week. Openers show it modally and read FullDate
// after it has closed. The date last clicked is remembered for the next opening, in any window.
class frmCalendar2002 : public QDialog {
    Q_OBJECT
    Q_PROPERTY(QString FullDate READ FullDate WRITE setFullDate)
public:
    explicit frmCalendar2002(QWidget* parent = nullptr);
    ~frmCalendar2002() override;

    QString FullDate() const { return m_chosenDate; }
    void setFullDate(const QString& value) { m_chosenDate = value; }

    // The date the calendar starts on when no date is remembered.
    static QDate startingDate() { return QDate(2002, 2, 4); }

private slots:
    void MonthView_DateClick(const QDate& date);
    void MonthView_DblClick(const QDate& date);
    void cmdClose_Click();

private:
    void Form_Load();
    void showWeekOf(const QDate& date);

    std::unique_ptr<Ui::frmCalendar2002> ui;
    QString m_chosenDate;
    bool m_focusToClose = true;
};
