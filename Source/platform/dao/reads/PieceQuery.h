#pragma once

#include "dao/Recordset.h"
#include "dao/SqliteConnection.h"

#include <QString>
#include <QtGlobal>
#include <functional>

namespace dao::detail {

// A query from outside the program (a report's saved query: any SQL the judge lets through that
// only reads) read so that the survey file stays shared, however long the query works.
//
// One statement holds the file's read lock for as long as it runs: a query that sorts, groups or
// joins a million rows keeps every other user's save waiting for seconds, past the 2 s a save
// waits. What a query works out cannot be cut into pieces of its own rows either (each piece of a
// sort would be the whole sort), nor read a piece at a time from several states of the file: a
// colleague's save between two pieces would make a result that the file never held.
//
// So the query runs on a connection of its own that reads no file: every page it asks for is read
// out of the survey file by the program, through SQLite's own handle of it, in short read
// transactions (pieces), and kept. A piece begins only when the query asks for a page not yet kept,
// and ends as soon as another program wants to write, another of the program's reads waits for a
// pause (SharedPauses), or the query works on for a moment without asking for pages: a save waits
// for a page or two to be read, never for the query's work (but for the comparison below, a tenth
// of a second for the pages of a million rows). A writer that holds the write lock for long is read
// beside, in short pieces, as other reads do.
//
// Between two pieces another program may have saved. A run reads each page in the state the file is
// in when it asks for it; once the run has ended, when it read pages in more than one state, every
// page kept is compared with the file as it is now, in one piece (byte for byte, but for what every
// save changes in the file's header). When none the run used has changed, the run read the file as
// it is now: its rows are of one state of the file. Otherwise the pages kept are brought up to date
// and the query is run again over them, which needs no piece, nor a comparison, unless the save made
// it need other pages. Should the file keep changing under every run, the last of a few reads in one
// piece, as a single statement does.
//
// The connection of its own is judged as the program's own would be (prepareReading,
// JudgedReading): what `prepare` makes on it is what runs.
class PieceQuery {
public:
    // Prepares the query on the connection given, its values bound; no statement when the judge
    // refuses it.
    using Prepare = std::function<Statement(const SqliteConnection&)>;

    enum class Outcome {
        Read,    // `rows` holds the query's rows
        Refused, // the judge refused the query, as it was prepared or read
        NotHere, // not read: the file cannot be read so (see read())
    };
    // Reads the query that `prepare` makes over pages of the file that `conn` has open, keeping up to
    // `keep` rows (-1: all), as readAllRows does. NotHere, before anything of the query ran, when the
    // connection is in a transaction (the query must see what it holds), has no file of its own, or
    // the file keeps a write-ahead log. Errors raise the database layer's AppError: another program's
    // lock held longer than the connection waits, a failing statement.
    static Outcome read(const SqliteConnection& conn, const Prepare& prepare, long keep,
                        const QString& source, Recordset& rows);

    struct Figures {
        int runs = 0;            // runs of the query (1 unless a page it used changed under it)
        int pieces = 0;          // read transactions
        int steppedAside = 0;    // pieces ended for another connection's write
        qint64 pagesRead = 0;    // pages read out of the file for the query
        qint64 pagesChecked = 0; // pages compared with the file after runs that read several states
        qint64 pagesKept = 0;    // pages kept at the end
        qint64 longestPieceMs = 0;
        qint64 milliseconds = 0;
    };
    // Of the last read of this thread that was not NotHere.
    static Figures lastFigures();

    // The query's pages are looked at, to step aside, about this often; a query that asks for no page
    // for this long ends the piece; a writer is waited for this long before a piece; a piece lasts
    // this long at most beside a writer that holds the write lock longer than that; runs before the
    // last, which holds the file.
    static constexpr qint64 kLookMs = 1;
    static constexpr qint64 kIdleMs = 1;
    static constexpr qint64 kWaitForWriterMs = 250;
    static constexpr qint64 kBesideWriterPieceMs = 25;
    static constexpr int kMostRuns = 4;
    // The bytes of pages kept in memory; past them pages are kept in a temporary file.
    static constexpr qint64 kKeptBytes = qint64(256) << 20;

    // Test seams: called before each piece of a read begins, with the pieces it has begun so far; the
    // bytes of pages kept in memory (-1: kKeptBytes).
    static void setBeforePiece(std::function<void(int pieces)> call);
    static void setKeptBytes(qint64 bytes);
};

} // namespace dao::detail
