#pragma once

#include "dao/DBEngine.h"

#include <QWidget>

class QLabel;
class QProgressBar;

// What Vostra and Tabulo show while the database layer brings a survey file up to date as it opens
// it (a file of an older layout, or the summaries that a run of an earlier version left out), while
// that work, a save or a compaction waits for the check of a big file for damage that runs after its
// open, or while it compacts the file: a small window of the program's own, above the others, saying so and
// how far it has got (a compaction cannot tell: its bar only moves), with the busy pointer. The program's
// windows go on painting meanwhile. The window is modal for the program, so nothing the user clicks or
// types meanwhile reaches another window (it is dropped, not kept for later), and neither it nor any
// other window of the program can be closed before the work is done.
class UpdateProgressWindow : public QWidget {
    Q_OBJECT

public:
    // From now on every open of the program that brings a file up to date shows such a window;
    // `program` is the program's name, as its windows are titled.
    static void install(const QString& program);
    // The window while it is shown.
    static UpdateProgressWindow* shown();

    ~UpdateProgressWindow() override;

    QString text() const;
    int percent() const;

    // Work is told at most this often what the windows asked for meanwhile (painting among it).
    static constexpr int kPaintMilliseconds = 50;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit UpdateProgressWindow(const QString& program);
    static void notice(const QString& program, const dao::DBEngine::UpdateProgress& progress);

    QString m_program;
    QLabel* m_text = nullptr;
    QProgressBar* m_bar = nullptr;
};
