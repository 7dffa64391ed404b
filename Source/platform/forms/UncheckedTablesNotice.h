#pragma once

#include "dao/Database.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <functional>

class QLabel;
class QStatusBar;

// What the check of the open survey file for damage has not checked, told to the user of a program's
// main window. A table that only SQLite's own check can read, and that other users' saves have so far
// left no pause long enough for, is named in a panel of the status bar for as long as it stays
// unchecked (the check goes on trying while the file is open). A table the check cannot read at all
// (its indexes need a collation or a function this program does not have) is named once, with why, in
// a box that does not stop the user's work.
class UncheckedTablesNotice : public QObject {
    Q_OBJECT

public:
    // The panel goes into `bar`; `database` gives the program's open survey database (or none).
    UncheckedTablesNotice(QStatusBar* bar, const QString& program, std::function<dao::Database()> database);

    // Looks at the check now; the notice also looks every kLookMs on its own.
    void look();
    QLabel* panel() const { return m_panel; }

    static constexpr int kLookMs = 500;
    // What the panel and the box say.
    static QString panelText(const QStringList& tables);
    static QString boxText(const QString& path, const QStringList& tables);

private:
    QLabel* m_panel;
    QString m_program;
    std::function<dao::Database()> m_database;
    QTimer m_timer;
    QSet<QString> m_told; // the tables named in a box, each with its file and why
};
