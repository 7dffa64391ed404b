#pragma once

// Shared by the tests of the scenario and estimator editors: a survey database made from the
// schema and the fixture of this folder, read-backs, and what the scripted boxes showed.

#include "AppGlobals.h"
#include "SurveySchema.h"
#include "TestSupport.h"
#include "dao/DBEngine.h"
#include "forms/MessageService.h"

#include <QFile>
#include <QtTest>

namespace scenarios_test {

inline QString fixtureSql() {
    QFile f(QStringLiteral(SCENARIOS_TEST_DIR "/scenarios_fixture.sql"));
    if (!f.open(QIODevice::ReadOnly)) qFatal("fixture missing");
    return QString::fromUtf8(f.readAll());
}

// A fresh database (the schema and the fixture, or the schema alone) opened as the program's.
inline void openSurvey(const testsupport::Sandbox& box, bool withFixture = true) {
    static int n = 0;
    const QString path = box.path(QStringLiteral("survey%1.db3").arg(++n));
    SurveySchema::createSurveyDatabase(path, withFixture ? fixtureSql() : QString());
    g_oWorkspace = dao::DBEngine::CreateWorkspace();
    g_oDatabase = g_oWorkspace.OpenDatabase(path);
}

inline void closeSurvey() {
    g_oDatabase.Close();
    g_oDatabase = dao::Database();
    g_oWorkspace = dao::Workspace();
}

inline void exec(const QString& sql, const QVariantList& params = {}) {
    g_oDatabase.Execute(sql, params);
}

inline QVariant scalar(const QString& sql, const QVariantList& params = {}) {
    const dao::Recordset rs = g_oDatabase.OpenRecordset(sql, params);
    return rs.isEOF() ? QVariant() : rs.Fields(0);
}

// The rows of a query as "a|b|c" texts, in the query's order.
inline QStringList rows(const QString& sql, const QVariantList& params = {}) {
    const dao::Recordset rs = g_oDatabase.OpenRecordset(sql, params);
    QStringList out;
    for (const auto& row : rs.rows()) {
        QStringList cells;
        for (const QVariant& v : row)
            cells << (v.isValid() ? v.toString() : QStringLiteral("<null>"));
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// Every row of every table, to show that a refused write changed nothing.
inline QStringList snapshot() {
    QStringList all;
    for (const QString& t : g_oDatabase.TableDefNames()) {
        QStringList r = rows(QStringLiteral("SELECT * FROM \"%1\"").arg(t));
        r.sort();
        all << t + QStringLiteral(": ") + r.join(QStringLiteral("; "));
    }
    return all;
}

inline QList<MessageService::Shown> messages() {
    QList<MessageService::Shown> out;
    for (const auto& s : MessageService::shown())
        if (s.kind == QLatin1String("message")) out << s;
    return out;
}
inline QStringList titlesShown() {
    QStringList titles;
    for (const auto& s : messages())
        titles << s.title;
    return titles;
}

} // namespace scenarios_test
