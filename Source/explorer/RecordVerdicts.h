#pragma once

#include "ListingQuery.h"
#include "dao/Database.h"
#include "dao/reads/SharedPauses.h"

#include <QString>
#include <QtGlobal>
#include <algorithm>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// What a filter asks of the records a topic's rows belong to (a paper sheet, the possible-errors
// mark), judged record by record while the listing goes on: the records' table is read straight
// through in spans of row ids, each span one short statement. The spans come from stretches spread
// over the table in turn, each stretch judged from its latest records down, the latest stretch
// first (the listing shows the latest rows first, and records mostly come in the order of their
// dates): the records a filter keeps may all lie in one part of the file (paper sheets numbered as
// they come, a pattern that most numbers fail), and are met after a part of each stretch, not after
// every record above them.
// Until every record is judged, a row whose record is not judged yet is tested on its record's
// own row: the first screen needs no more than the records of its rows, however many records the
// file holds. Once they all are, the listing finds each verdict by the record's row id alone and
// never reads a record's row (all over the file for a long topic).
//
// The records are judged as they are when their span is read, and kept so while the listing
// lasts, as a relisting judges them anew. Records that come after the listing was made (beyond
// the highest row id it found) are not listed.
//
// Statements test a record with the SQL function record_verdict(?, rowid), the ? bound to
// handle(): 1 for a record kept, 0 for one left out, NULL for one not judged yet.
class RecordVerdicts {
public:
    // The records of `table` that meet `condition`, and, when given, `dates` first (a cheap test
    // that spares the condition for records whose rows the listing leaves out anyway).
    RecordVerdicts(const dao::Database& db, const QString& table, const ListingQuery::Term& condition,
                   const ListingQuery::Term& dates);
    ~RecordVerdicts();
    RecordVerdicts(const RecordVerdicts&) = delete;
    RecordVerdicts& operator=(const RecordVerdicts&) = delete;

    // The listing's condition on a row's record: its verdict where judged, else the condition
    // tested on the record's own row.
    ListingQuery::Term term() const;
    bool complete() const;
    // How many records are judged, and how many the table held when the listing was made.
    qint64 judged() const;
    qint64 span() const;

    using Kept = std::function<void(const std::vector<qint64>&)>;
    // Judges the next span of records (the latest not judged yet of the next stretch), of no more
    // than `atMost` row ids when given, then hands the row ids of those kept in it to `kept`, latest
    // first, for a statement of its own on them. False when every record was judged already.
    bool judgeNext(const dao::Database& db, const Kept& kept = {}, qint64 atMost = 0);
    // Judges spans for about `ms` milliseconds (one at least).
    void judgeFor(const dao::Database& db, qint64 ms);
    // Judges every record not judged yet: after a first span, on connections of their own
    // (Judges), `waiting` called on this thread while they read and between their rounds.
    void judgeAll(const dao::Database& db, const std::function<void()>& waiting = {});

    // Connections of their own that judge spans side by side: a file of millions of records is
    // read through in a fraction of the time one connection takes. Each has a thread of its own,
    // which reads the file's layout as its first span comes; they end with the object. As many
    // as the machine has processors (eight at most). The threads wait for a round, each reads its
    // statement on its own connection, and the caller's thread waits until every one is read: a
    // round ends with no statement of theirs open, so that between two rounds the file is free
    // for others as between two statements of one connection.
    class Judges {
    public:
        struct Outcome {
            std::vector<qint64> ids; // the first column of each row, an integer
            qint64 ms = 0;
            std::exception_ptr failure;
            bool cut = false; // the statement was cut: `ids` holds the rows it gave before
        };
        explicit Judges(const dao::Database& db);
        ~Judges();
        Judges(const Judges&) = delete;
        Judges& operator=(const Judges&) = delete;

        int ways() const { return std::max(1, int(m_connections.size())); }
        // Reads `sql` once for each set of values, each on a connection of its own, all at once
        // (no more sets than ways()); returns when every one is read, calling `waiting` on this
        // thread every few tens of milliseconds meanwhile. A statement that works on past
        // `cutAfterMs` (when given) is cut; the connections know record_verdict.
        std::vector<Outcome> run(const QString& sql, const std::vector<QVariantList>& params,
                                 const std::function<void()>& waiting, qint64 cutAfterMs = 0);

    private:
        struct Watch;
        void work(size_t index);

        dao::Database m_db; // where the statements are read when no connection could be opened
        // A round is one piece among the program's other reads of the file.
        dao::detail::SharedPauses m_pauses;
        std::vector<dao::Database> m_connections;
        std::vector<Watch> m_watches; // one for each connection
        std::vector<std::thread> m_threads;
        std::mutex m_mutex;
        std::condition_variable m_wake, m_done;
        bool m_quit = false;
        quint64 m_round = 0;
        int m_pending = 0;
        QString m_sql;
        std::vector<QVariantList> m_params;
        qint64 m_cutAfterMs = 0;
        std::vector<Outcome> m_outcomes;
    };
    // As judgeNext, a span on each of the judges' connections at once (a round, the spans of the
    // next stretches in turn), the row ids kept in the round handed to `kept` together, on this
    // thread once the round is over.
    // `waiting` is called on this thread every few tens of milliseconds while the judges read
    // (no statement of this thread is open then). Each span is no longer than one span alone
    // would be: the round holds the file no longer than one span, and between two rounds the
    // file is free for another program's save, which a round that finds it waiting waits for.
    bool judgeRound(Judges& judges, const Kept& kept = {}, qint64 atMost = 0,
                    const std::function<void()>& waiting = {});

    // For tests: spans of no more than `rows` row ids (0: as their time allows), so that a small
    // file is judged in many spans and rounds.
    static void setMostRowsPerSpan(qint64 rows);

    qint64 handle() const { return m_handle; }
    // Makes record_verdict known to the database's connection (once is enough; again does no harm).
    static void enableOn(const dao::Database& db);

    struct State;

private:
    struct SpanStatement {
        QString sql;
        QVariantList params; // after the span's lowest and highest row id
    };
    SpanStatement spanStatement() const;
    // The most row ids the next span may cover.
    qint64 spanRows(qint64 atMost) const;
    // Some row ids of a stretch, the highest just below what is judged of it.
    struct Span {
        int stretch = 0;
        qint64 lowest = 0, highest = -1;
    };
    // The next spans to judge, of no more than `rows` row ids each and `atMost` in all (when given):
    // one of each stretch in turn, the turn moving on.
    std::vector<Span> nextSpans(int count, qint64 rows, qint64 atMost);
    // Takes the verdicts of a span.
    void take(const Span& span, const std::vector<qint64>& keptIds, const Kept& kept);
    // The next span's length after one of `rows` row ids took `ms` (a shorter one tells nothing).
    void adapt(qint64 rows, qint64 ms);

    QString m_table;
    ListingQuery::Term m_condition;
    ListingQuery::Term m_dates;
    std::shared_ptr<State> m_state;
    qint64 m_handle = 0;
    qint64 m_spanRows = 16384; // the next span's row ids, as long as the last one's time allows
    int m_turn = 0;            // the stretch whose span is judged next
};
