/*
 * A status-bar panel and a box that does not block tell the user which tables the damage check of
 * the open survey database has not covered. The constructor adds a hidden label to the bar and
 * starts a timer that calls look every kLookMs. Each look asks the database getter for the current
 * database, then shows or hides the panel from tablesNotYetChecked, and raises a notice for tables
 * of tablesNotCheckable not yet told. m_told persists across looks, so each file-and-table pair is
 * named in a box only once.
 */
#include "UncheckedTablesNotice.h"

#include "MessageService.h"

#include <QLabel>
#include <QStatusBar>

UncheckedTablesNotice::UncheckedTablesNotice(QStatusBar* bar, const QString& program,
                                             std::function<dao::Database()> database)
    : QObject(bar), m_program(program), m_database(std::move(database)) {
    m_panel = new QLabel(bar);
    m_panel->setObjectName(QStringLiteral("lblUncheckedTables"));
    m_panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_panel->setContentsMargins(4, 0, 4, 0);
    m_panel->setToolTip(
        QStringLiteral("Other users' saves have not yet left the check of the survey database for damage a "
                       "pause long enough to read these tables whole.  They are checked as soon as they do; "
                       "until then, damage in them is not found."));
    // Cut at its edge rather than keep the window wide.
    m_panel->setMinimumWidth(1);
    bar->addPermanentWidget(m_panel);
    // Stays hidden until a look finds an unchecked table.
    m_panel->hide();
    connect(&m_timer, &QTimer::timeout, this, &UncheckedTablesNotice::look);
    // The first look runs kLookMs (500 ms) after construction, not at once; a caller that needs
    // the state at once calls look itself.
    m_timer.start(kLookMs);
}

QString UncheckedTablesNotice::panelText(const QStringList& tables) {
    return QStringLiteral("Not yet checked for damage: ") + tables.join(QStringLiteral(", "));
}

QString UncheckedTablesNotice::boxText(const QString& path, const QStringList& tables) {
    QString list;
    for (const QString& table : tables)
        list += QStringLiteral("\r\n\t") + table;
    return QStringLiteral("The survey database '%1' was checked for damage, but these tables of it could not "
                          "be:\r\n%2\r\n\r\nDamage in them would not be found.")
        .arg(path, list);
}

void UncheckedTablesNotice::look() {
    // An empty getter and a closed database both end in an empty list, which hides the panel.
    const dao::Database db = m_database ? m_database() : dao::Database();
    const QStringList notYet = db.isOpen() ? db.tablesNotYetChecked() : QStringList();
    if (notYet.isEmpty()) {
        m_panel->hide();
        m_panel->clear();
    } else if (const QString text = panelText(notYet); m_panel->text() != text || m_panel->isHidden()) {
        m_panel->setText(text);
        m_panel->show();
    }
    if (!db.isOpen()) return;
    QStringList untold;
    for (const QString& table : db.tablesNotCheckable())
        if (!m_told.contains(db.Name() + QLatin1Char('\n') + table)) untold << table;
    if (untold.isEmpty()) return;
    for (const QString& table : untold)
        m_told.insert(db.Name() + QLatin1Char('\n') + table);
    MessageService::Notice(boxText(db.Name(), untold), vb::Information, m_program);
}
