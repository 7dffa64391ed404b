/*
 * Shows and assigns the long and short date formats through MLocalDateFormatSettings. Form_Load
 * fills Combo1 with long formats and Combo2 with short ones, puts the formats in force into Text1
 * and Text2, and selects the first entries. Changes to Text1 and Text2 and choices in Combo2
 * redraw today's date as an example in Label1 or Label2. Command1 assigns the long format.
 * Command2 assigns the short format only if it equals RequiredShortDateFormat(), and otherwise
 * reloads everything through Command4. Most handlers run their work inside trapped, so a failure
 * is reported and the dialog stays open.
 */
#include "frmLocalDateFormat.h"

#include "AppGlobals.h"
#include "MInterfaceLists.h"
#include "MLocalDateFormatSettings.h"
#include "forms/MessageService.h"
#include "system/EventLog.h"
#include "ui_frmLocalDateFormat.h"

#include <QKeyEvent>
#include <QLineEdit>

using namespace MLocalDateFormatSettings;

namespace {

// Each CR LF pair starts a new line in the message texts built below.
const QString kCrLf = QStringLiteral("\r\n");

// Runs one handler; anything it raises is reported with the handler's place and the window stays.
template <class F>
void trapped(frmLocalDateFormat* self, const QString& place, F&& work,
             void (frmLocalDateFormat::*report)(const QString&, const AppError&)) {
    // The place text names the handler in the error message. An AppError is passed on as it is. A
    // std::exception becomes AppError number 0 carrying its what() text. Other exception types are
    // not caught here.
    try {
        work();
    } catch (const AppError& e) {
        (self->*report)(place, e);
    } catch (const std::exception& e) {
        (self->*report)(place,
                        AppError(0, QStringLiteral("frmLocalDateFormat"), QString::fromLocal8Bit(e.what())));
    }
}

} // namespace

frmLocalDateFormat::frmLocalDateFormat(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::frmLocalDateFormat>()) {
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    // activated is emitted only when the user picks an entry, not for setCurrentIndex, so
    // Form_Load and Command2_Click call the Click handlers themselves after selecting.
    connect(ui->Combo1, &QComboBox::activated, this, &frmLocalDateFormat::Combo1_Click);
    connect(ui->Combo2, &QComboBox::activated, this, &frmLocalDateFormat::Combo2_Click);
    connect(ui->Command1, &QPushButton::clicked, this, &frmLocalDateFormat::Command1_Click);
    connect(ui->Command2, &QPushButton::clicked, this, &frmLocalDateFormat::Command2_Click);
    connect(ui->Command3, &QPushButton::clicked, this, &frmLocalDateFormat::Command3_Click);
    connect(ui->Command4, &QPushButton::clicked, this, &frmLocalDateFormat::Command4_Click);
    connect(ui->cmdCancel, &QPushButton::clicked, this, &frmLocalDateFormat::cmdCancel_Click);
    // textChanged also fires for setText, so every assignment or reload redraws the examples.
    connect(ui->Text1, &QLineEdit::textChanged, this, &frmLocalDateFormat::Text1_Change);
    connect(ui->Text2, &QLineEdit::textChanged, this, &frmLocalDateFormat::Text2_Change);
    // Keys typed into the two lists arrive at their edit fields.
    ui->Combo1->lineEdit()->installEventFilter(this);
    ui->Combo2->lineEdit()->installEventFilter(this);
    // Runs after the connections are made, so the setText calls inside it already trigger
    // Text1_Change and Text2_Change.
    Form_Load();
}

frmLocalDateFormat::~frmLocalDateFormat() = default;

// Static, so the text can be built without a dialog. Command2_Click shows it when a short format
// is refused.
QString frmLocalDateFormat::refusalText() {
    return QStringLiteral(
               "The selected date format does not appear to match the format required by Vostra.") +
           kCrLf + kCrLf +
           QStringLiteral("The current date format may cause serious errors.  The required format is:") +
           kCrLf + QStringLiteral("''dd-MM-yyyy''") + kCrLf + kCrLf +
           QStringLiteral(
               "If you continue to have problems assigning changes, you should adjust your short date "
               "format using") +
           kCrLf +
           QStringLiteral("your computer's Control Panel, which maintains an item for changing ''Regional "
                          "Settings/Options''.") +
           kCrLf + kCrLf + QStringLiteral("Please specify and assign the required (dd-MM-yyyy) format.");
}

QString frmLocalDateFormat::successText() {
    return QStringLiteral(
               "Short date format has been updated.  It is recommended that you check your Regional Date "
               "settings to ensure Vostra properly applied the date format.") +
           kCrLf + kCrLf +
           QStringLiteral(
               "This may be done by clicking ''Verify Regional Settings'' or by selecting ''Regional "
               "Settings/Options'' from your computer's Control Panel.");
}

// Built at call time, so the two formats quoted are the ones in force when the message opens.
QString frmLocalDateFormat::regionalSettingsText() {
    return QStringLiteral(
               "Vostra keeps its own date formats: they are stored with your Vostra settings, and the "
               "regional settings of this computer are neither read for dates nor changed.") +
           kCrLf + kCrLf + QStringLiteral("There is no regional settings program for Vostra to open here.") +
           kCrLf + kCrLf + QStringLiteral("Short date format in force:  ") +
           CurrentDateFormat(DateKind::Short) + kCrLf + QStringLiteral("Long date format in force:  ") +
           CurrentDateFormat(DateKind::Long);
}

// The message names the failing handler, for example "Unexpected error during
// frmLocalDateFormat::Command2::Click.". It is logged before it is shown.
void frmLocalDateFormat::reportError(const QString& place, const AppError& error) {
    const QString text =
        QStringLiteral("Unexpected error during frmLocalDateFormat::") + place + QStringLiteral(".  ");
    g_oError.ErrorLog(text, EventLog::Error, QString(), error);
    g_oError.ErrorDisplay(text, vb::Critical, errorTitle(), error);
}

// Appends to the list without clearing it. Command1, Command2 and Command4 clear the list first
// when they refill it.
void frmLocalDateFormat::fillFormats(bool longFormats) {
    QComboBox* list = longFormats ? ui->Combo1 : ui->Combo2;
    list->addItems(EnumDateFormats(longFormats ? DateKind::Long : DateKind::Short));
}

// Formats today's date with the given format. The example changes with the day the dialog is open.
void frmLocalDateFormat::showShortExample(const QString& format) {
    ui->Label2->setText(FormatExample(QDate::currentDate(), format));
}

void frmLocalDateFormat::Form_Load() {
    trapped(
        this, QStringLiteral("Load"),
        [this] {
            // Each list is filled before its text box is set, and the language name goes into
            // Text3.
            ui->Text3->setText(LocaleLanguageName());
            fillFormats(true);
            ui->Text1->setText(CurrentDateFormat(DateKind::Long));
            fillFormats(false);
            ui->Text2->setText(CurrentDateFormat(DateKind::Short));
            // Selecting the first entries counts as the user's selection: it shows the first short
            // format's example.
            if (ui->Combo1->count() == 0 || ui->Combo2->count() == 0)
                throw AppError(381, QStringLiteral("frmLocalDateFormat"),
                               QStringLiteral("Invalid property array index"));
            // The emptiness check above comes first so that index 0 exists. An empty list ends the
            // load in reportError, leaving both lists unselected.
            ui->Combo1->setCurrentIndex(0);
            Combo1_Click();
            ui->Combo2->setCurrentIndex(0);
            Combo2_Click();
            // Both buttons are disabled only after the two Click handlers have enabled them, so
            // nothing can be assigned until the user makes a choice or types.
            ui->Command1->setEnabled(false);
            ui->Command2->setEnabled(false);
        },
        &frmLocalDateFormat::reportError);
}

// Only enables the assign button. The long example follows Text1, not the list.
void frmLocalDateFormat::Combo1_Click() {
    ui->Command1->setEnabled(true);
}

// Enables the assign button and shows the chosen short format's example in Label2, replacing the
// one drawn from Text2.
void frmLocalDateFormat::Combo2_Click() {
    trapped(
        this, QStringLiteral("Combo2::Click"),
        [this] {
            ui->Command2->setEnabled(true);
            showShortExample(ui->Combo2->currentText());
        },
        &frmLocalDateFormat::reportError);
}

bool frmLocalDateFormat::eventFilter(QObject* watched, QEvent* event) {
    // Only the edit fields of the two lists are handled here. Events for any other watched object
    // go straight to the base class.
    const bool longList = watched == ui->Combo1->lineEdit();
    const bool shortList = watched == ui->Combo2->lineEdit();
    if (!longList && !shortList) return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // In the short list, Space and Delete are consumed before any other test, so they neither
        // edit the text nor enable Command2.
        if (shortList && (key->key() == Qt::Key_Space || key->key() == Qt::Key_Delete)) return true;
        // Any other key in the long list enables Command1. Enter assigns at once and is consumed,
        // and every other key reaches the edit field.
        if (longList) {
            ui->Command1->setEnabled(true);
            if (enter) {
                Command1_Click();
                return true;
            }
        } else {
            // handled is set only when the Enter branch ran without an error escaping trapped, so
            // the Enter key is consumed only in that case.
            bool handled = false;
            trapped(
                this, QStringLiteral("Combo2::KeyPress"),
                [&] {
                    ui->Command2->setEnabled(true);
                    if (enter) {
                        Command2_Click();
                        handled = true;
                    }
                },
                &frmLocalDateFormat::reportError);
            if (handled) return true;
        }
    } else if (event->type() == QEvent::KeyRelease && shortList) {
        trapped(
            this, QStringLiteral("Combo2::KeyUp"), [this] { showShortExample(ui->Combo2->currentText()); },
            &frmLocalDateFormat::reportError);
    }
    return QDialog::eventFilter(watched, event);
}

// Label1 always shows today's date in whatever Text1 holds, whether typed or set by code.
void frmLocalDateFormat::Text1_Change() {
    ui->Label1->setText(FormatExample(QDate::currentDate(), ui->Text1->text()));
}

void frmLocalDateFormat::Text2_Change() {
    showShortExample(ui->Text2->text());
}

// An empty choice is ignored. After assigning, Text1 shows the new format, the list is rebuilt
// with nothing selected, and Command1 stays disabled until the next choice or keypress.
void frmLocalDateFormat::Command1_Click() {
    trapped(
        this, QStringLiteral("Command1::Click"),
        [this] {
            const QString format = ui->Combo1->currentText();
            if (format.isEmpty()) return;
            SetDateFormat(DateKind::Long, format);
            ui->Text1->setText(format);
            ui->Combo1->clear();
            fillFormats(true);
            ui->Combo1->setCurrentIndex(-1);
            ui->Command1->setEnabled(false);
        },
        &frmLocalDateFormat::reportError);
}

void frmLocalDateFormat::Command2_Click() {
    trapped(
        this, QStringLiteral("Command2::Click"),
        [this] {
            // Surrounding spaces are trimmed away. The comparison that follows is exact and
            // case-sensitive, so "DD-MM-YYYY" is refused.
            const QString format = ui->Combo2->currentText().trimmed();
            if (format.isEmpty()) return;
            if (format != RequiredShortDateFormat()) {
                MessageService::MsgBox(refusalText(), vb::Exclamation | vb::OKOnly,
                                       QStringLiteral("Invalid date format"));
                // The refusal reloads both lists and text boxes, discarding what was typed.
                Command4_Click();
                return;
            }
            SetDateFormat(DateKind::Short, format);
            ui->Text2->setText(format);
            ui->Combo2->clear();
            fillFormats(false);
            // The assigned format is appended, so it can be selected even when the enumeration did
            // not list it.
            ui->Combo2->addItem(format);
            const int index = MInterface::FindListIndex(ui->Combo2, format);
            ui->Combo2->setCurrentIndex(index);
            // Called after selecting the entry, so Label2 shows the new format. It also re-enables
            // Command2, which is why the disable comes after it.
            Combo2_Click();
            ui->Command2->setEnabled(false);
            MessageService::MsgBox(successText(), vb::Information | vb::OKOnly,
                                   QStringLiteral("Change Successful.  Please..."));
        },
        &frmLocalDateFormat::reportError);
}

// Only shows the informational text with the formats in force; nothing is opened or changed.
void frmLocalDateFormat::Command3_Click() {
    trapped(
        this, QStringLiteral("Command3::Click"),
        [] { MessageService::MsgBox(regionalSettingsText(), vb::Information | vb::OKOnly, g_oApp.Title()); },
        &frmLocalDateFormat::reportError);
}

// Rebuilds everything from the formats now in force. It leaves the enabled state of Command1 and
// Command2 as it finds it.
void frmLocalDateFormat::Command4_Click() {
    trapped(
        this, QStringLiteral("Command4::Click"),
        [this] {
            ui->Combo1->clear();
            ui->Combo2->clear();
            ui->Text3->setText(LocaleLanguageName());
            fillFormats(true);
            ui->Text1->setText(CurrentDateFormat(DateKind::Long));
            fillFormats(false);
            ui->Text2->setText(CurrentDateFormat(DateKind::Short));
            // Nothing selected: the edit fields of the lists are left empty.
            ui->Combo1->setCurrentIndex(-1);
            ui->Combo2->setCurrentIndex(-1);
        },
        &frmLocalDateFormat::reportError);
}

// close() on this dialog ends it the same way the close box does.
void frmLocalDateFormat::cmdCancel_Click() {
    close();
}
