#pragma once

#include "AppError.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>

class QWidget;

// What Tabulo's editors of reports, queries, destinations and parameters share.
namespace EditorSupport {

// The box an editor procedure ends a failure with: "Error: ", the description, a blank line and
// the procedure's own sentence, exclamation icon, titled with the place.
void showError(const AppError& error, const QString& title, const QString& sentence);

// A stored value as an editor shows it: Null as empty, dates in the program's date form.
QString text(const QVariant& value);

// The Export Assistant's panes again after an editor has written: the reports listed anew (from
// "Output Report", whichever report node is chosen), the chosen report's queries listed anew.
// Nothing when the assistant is not loaded.
void refreshReports();
void refreshReportQueries();

// Watches the editors' text boxes for a key that types into them.
class ControlEvents : public QObject {
    Q_OBJECT
public:
    explicit ControlEvents(QObject* parent) : QObject(parent) {}
    void onKey(QWidget* control, std::function<void()> handler);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QHash<QObject*, std::function<void()>> m_keys;
};

} // namespace EditorSupport
