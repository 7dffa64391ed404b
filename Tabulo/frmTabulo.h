#pragma once

#include "AppError.h"
#include <QHash>

#include <QMainWindow>
#include <memory>

class QAction;
class QLabel;
class QListWidget;

namespace Ui {
class frmTabulo;
}

// Tabulo's main window: the reports of the open survey database, run with a double-click (or
// Enter), the Export Assistant from the toolbar or the Tools menu (Tabulo ends when it closes),
// File > Open for another database, and the about box. The status bar names the database and
// the user.
class frmTabulo : public QMainWindow {
    Q_OBJECT
public:
    explicit frmTabulo(QWidget* parent = nullptr);
    ~frmTabulo() override;

    enum class LoadResult {
        Loaded, // the window is ready (normally with a database open)
        Ended,  // the user chose to leave rather than choose a database
    };
    // Opens the database Vostra used last, or asks for one, and lists its reports. A stored
    // database that cannot be opened raises the error (start-up reports it).
    LoadResult Form_Load();

    QListWidget* reportList() const;
    QString panelText(const QString& key) const;
    QAction* toolbarButton(const QString& key) const;

    // Texts of the window's questions and messages.
    static QString runQuestion();
    static QString exitQuestion() { return QStringLiteral("Exit?"); }
    static QString closeQuestion() { return QStringLiteral("Close Excel Export Assistant?"); }
    static QString openErrorText();
    // Why File > Open could not open the chosen file, told as Vostra tells it.
    static QString openFailureText(const QString& path, const AppError& error);
    static QString messageTitle() { return QStringLiteral("Excel Export Assistant"); }

public slots:
    void lstAvailableQueries_DblClick();
    void tbToolBar_ButtonClick(QAction* button);
    void mnuEditExcelTemplates_Click();
    void mnuFileOpen_Click();
    void mnuFileExit_Click();
    void mnuHelpAbout_Click();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Form_Unload();
    void Form_Terminate();
    // Raises the failure; openingFailed tells whether opening the file itself failed (and not the
    // reading of its reports after).
    void openDatabase(const QString& path, bool* openingFailed = nullptr);
    void fillReportList();
    void showStatusPanels();
    // The assistant, with its failures reported here; true when it was shown and has closed.
    bool showExportAssistant();

    std::unique_ptr<Ui::frmTabulo> ui;
    QHash<QString, QLabel*> m_panels;
    QLabel* m_lblQueryList = nullptr;
};
