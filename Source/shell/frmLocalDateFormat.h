#pragma once

#include "AppError.h"

#include <QDialog>
#include <memory>

namespace Ui {
class frmLocalDateFormat;
}

// Tools > Administrative > Change computer date format: shows the user's locale and the date
// formats in force, offers the formats of the locale, and assigns the long and short formats.
// A short format other than "dd-MM-yyyy" is refused.
class frmLocalDateFormat : public QDialog {
    Q_OBJECT
public:
    explicit frmLocalDateFormat(QWidget* parent = nullptr);
    ~frmLocalDateFormat() override;

    static QString refusalText();
    static QString successText();
    static QString regionalSettingsText();
    static QString errorTitle() { return QStringLiteral("Vostra - system date editing tool"); }

private slots:
    void Combo1_Click();
    void Combo2_Click();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click(); // refresh; runs after a refused short format
    void cmdCancel_Click();
    void Text1_Change();
    void Text2_Change();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    void fillFormats(bool longFormats);
    void reportError(const QString& place, const AppError& error);
    void showShortExample(const QString& format);

    std::unique_ptr<Ui::frmLocalDateFormat> ui;
};
