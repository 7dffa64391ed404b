#pragma once

#include "AppError.h"
#include "dao/Recordset.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

// The utility module shared by the windows of Vostra: texts and SQL literals, the message box
// procedure and the database-error reporters, and the database connection (open, recent files,
// compaction). The list, combo and grid helpers that need widgets live in MInterfaceLists.h.

// Message globals: callers set all four, call ShowMessage, and compare g_sMsgAnswer right after.
extern QString g_sMsgPrompt;
extern int g_vMsgStyle;
extern int g_vMsgButtonSet;
extern QString g_sMsgTitle;
extern QString g_sMsgAnswer;

// Actions named in the database-error texts.
enum DbActionCode { dbAdd = 0, dbUpdate = 1, dbDelete = 2, dbReplace = 3 };

namespace MInterface {

// --- texts ---
QString QuoteForSQL(const QString& sText);
QString StringFormat(const QString& sFormat, const QVariantList& aArgs);
QString CleanSpecialCharacters(const QString& sText, const QString& sReplacement);
QString MakeDateLabel(const QString& sDate, const QString& sLabel, const QString& sReplacement,
                      bool bCollapseSpaces);
QString FormatMondayWeek(const QVariant& vValue, const QString& sFormat);
QString JoinStrings(const QStringList& aText);    // all but the last (spare) element
QString JoinAllStrings(const QStringList& aText); // every element
QString RecordsetToCommaList(dao::Recordset& rs);
QVariant NullableInteger(const QVariant& vValue);

// Dates inside record keys: "25-Jun-2008 14:30", English month names whatever the desktop's
// language, so that a key written on one desktop reads back on every other. Reading also takes
// a date typed in the program's own format.
QString FormatKeyDate(const QDateTime& value);
QDateTime ParseKeyDate(const QString& text);

// The statistical week: weeks begin on Monday and week 1 is the week holding 1 January; every
// date is numbered within its own calendar year (1 to 54).
int StatisticalWeek(const QDate& date);

// --- messages ---
void ShowMessage(const QString& sPrompt, int vButtons, int vButtonSet, const QString& sTitle);
void ReportDatabaseWriteError(long lErrNumber, const QString& sErrText, int iAction,
                              const QString& sItemKind);
// Shows the lock question (Retry/Cancel, the answer in iAnswer) or, for any other error, the
// failure; answers the text it showed.
QString ReportRecordLockError(long lErrNumber, const QString& sErrText, int iAction, int& iAnswer,
                              const QString& sItemKind);

// --- database connection ---
// On failure the previous database stays open and, when failure is given, it receives why. A lock
// file beside the opened file that the user cannot use is told once a session.
bool OpenAccessDatabase(const QString& sPath, AppError* failure = nullptr);
// Tells the user why a database could not be opened, and which one is still open; logs it.
void ReportOpenFailure(const QString& sPath, const AppError& error);
QString OpenFailureText(const QString& sPath, const AppError& error);
void OpenStartupDatabase();
void SetDatabaseOpenState(bool bOpened);
void OpenMRUDatabase(int Index);
void RefreshMRUMenu();
void AddToMRU(const QString& sPath);
void subCompactDatabase(bool bShowMessage);

// The file type of survey databases, for the Open and Save As dialogs.
inline QString SurveyDatabaseFilter() {
    return QStringLiteral("Survey Database (*.db3)|*.db3");
}

} // namespace MInterface
