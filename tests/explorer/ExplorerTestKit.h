#pragma once

// Shared by the explorer's tests: a survey database from the schema and this folder's fixture,
// opened as the program's database, and a list view with the explorer's list model.

#include "AppGlobals.h"
#include "ExplorerListModel.h"
#include "SurveySchema.h"
#include "TestSupport.h"
#include "dao/DBEngine.h"
#include "forms/MessageService.h"

#include <QFile>
#include <QTreeView>
#include <QtTest>

namespace explorer_test {

// How long a test waits for a state that will come (a listing's end, a status text): wide, so that
// a loaded machine never fails it; a state that never comes still fails in the end.
constexpr int kStateWaitMs = 60000;

inline QString fixtureSql() {
    QFile f(QStringLiteral(EXPLORER_TEST_DIR "/explorer_fixture.sql"));
    if (!f.open(QIODevice::ReadOnly)) qFatal("fixture missing");
    return QString::fromUtf8(f.readAll());
}

inline QString openSurvey(const testsupport::Sandbox& box, const QString& extra = QString(),
                          bool bare = false) {
    static int n = 0;
    const QString path = box.path(QStringLiteral("survey%1.db3").arg(++n));
    SurveySchema::createSurveyDatabase(path, (bare ? QString() : fixtureSql()) + QLatin1Char('\n') + extra);
    g_oWorkspace = dao::DBEngine::CreateWorkspace();
    g_oDatabase = g_oWorkspace.OpenDatabase(path);
    g_oFile.setCurrentFile(path);
    return path;
}

inline void closeSurvey() {
    g_oDatabase.Close();
    g_oDatabase = dao::Database();
    g_oWorkspace = dao::Workspace();
    g_oFile.setCurrentFile(QString());
}

// The shown texts of one column, row by row.
inline QStringList columnTexts(const ExplorerListModel& m, int column) {
    QStringList out;
    for (long p = 0; p < m.totalRows(); ++p)
        out << m.text(p, column);
    return out;
}

inline QStringList captions(const ExplorerListModel& m) {
    QStringList out;
    for (int c = 0; c < m.columnCount(); ++c)
        out << m.caption(c);
    return out;
}

// Texts of the message boxes shown since the last clear.
inline QStringList boxes() {
    QStringList out;
    for (const MessageService::Shown& s : MessageService::shown())
        if (s.kind == QLatin1String("message")) out << s.prompt;
    return out;
}

} // namespace explorer_test
