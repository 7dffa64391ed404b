#pragma once

#include <QString>

// Error numbers raised by the database layer. Handlers all over the program branch on some of
// them (duplicate key, no transaction, the lock family), so they keep the values the survey
// crews' procedures have always used; the others are fixed here once.
namespace dao::err {

inline constexpr long NoCurrentRecord = 3021; // MoveNext past the end, Fields on EOF
inline constexpr long DuplicateKey = 3022;    // PRIMARY KEY or UNIQUE constraint
inline constexpr long FileNotFound = 3024;    // opening a path that does not exist
inline constexpr long FileMoved = 3044;       // the open file was renamed, moved or removed: no save
inline constexpr long DiskFull = 3026;
inline constexpr long ReadOnly = 3027;              // file or folder not writable
inline constexpr long NoTransaction = 3034;         // CommitTrans/Rollback with none pending
inline constexpr long IoError = 3043;               // disk or network error
inline constexpr long Corrupt = 3049;               // file damaged
inline constexpr long CannotOpen = 3051;            // exists but cannot be opened (rights, folder)
inline constexpr long TooFewParameters = 3061;      // unbound parameter or unknown column
inline constexpr long SqlError = 3075;              // any other fault in the SQL text
inline constexpr long NoSuchTable = 3078;           // table or saved query missing in the SQL
inline constexpr long ReservedLock = 3186;          // lock met while committing
inline constexpr long RelatedRecordRequired = 3201; // FOREIGN KEY constraint
inline constexpr long WriteLock = 3218;             // lock met while writing
inline constexpr long ReadLock = 3260;              // lock met while reading or beginning
inline constexpr long ItemNotFound = 3265;          // no field, saved query or table of that name
inline constexpr long FieldRequired = 3314;         // NOT NULL constraint
inline constexpr long ValidationRule = 3317;        // CHECK constraint
inline constexpr long NewerVersion = 3342;          // survey database made by a newer version of the program
inline constexpr long NotADatabase = 3343;          // not a survey database file
inline constexpr long TypeMismatch = 3464;          // a value that does not convert to the declared type
inline constexpr long CompactTargetExists = 3204;   // compaction target already exists
inline constexpr long RunInProgress = 3212;         // an estimate run holds the file: its layout waits
inline constexpr long BeingCompacted = 3356;        // another program compacts the file, holding it whole
// Another program has the file open in a way that keeps this one out until it closes it: no
// compaction; no open of a file that it keeps in a write-ahead log.
inline constexpr long FileInUse = 3045;
inline constexpr long Engine = 3000; // anything the mapping does not know

// True for the numbers that mean "another user or program holds the file".
inline bool isLock(long number) {
    return number == ReadLock || number == WriteLock || number == ReservedLock || number == BeingCompacted;
}

} // namespace dao::err
