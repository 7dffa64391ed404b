#pragma once

#include "dao/Database.h"

#include <QString>
#include <QVariant>
#include <optional>

// A user's contact details as the dialog's boxes hold them (the phone numbers as their masked
// boxes show them).
struct UserContacts {
    QString email;
    QString primaryPhone;
    QString secondaryPhone;
    QString fax;
};

// A new estimation user: the name as typed and the contact details.
struct EstimationUser {
    QString name;
    UserContacts contacts;
};

// A user's row as stored: each value may be Null (an invalid QVariant), which no box can show.
struct StoredUserContacts {
    QVariant email;
    QVariant primaryPhone;
    QVariant secondaryPhone;
    QVariant fax;
};

// The reads and writes of the estimation users (tblUserIDs). The writes run inside the caller's
// transaction (the write runner's); a refusal raises AppError and leaves the rollback to it.
// Every value is bound.
class EstimationUserStore {
public:
    explicit EstimationUserStore(dao::Database database);

    // The user's contact details; nullopt when no user has that identifier.
    std::optional<StoredUserContacts> find(qint32 userId) const;
    // Whether an estimate definition names the user as its author.
    bool namedByEstimate(qint32 userId) const;

    // Stores a new user; answers the identifier the database gave it. Texts are stored as they
    // stand (an empty box as the empty text, never Null).
    qint32 add(const EstimationUser& user);
    // Rewrites the contact details; the name stays. 3021 when the user is gone.
    void changeContacts(qint32 userId, const UserContacts& contacts);
    // Deletes the user. Refused (SetupRefusals::kUsedByEstimate) when an estimate definition names
    // the user.
    void remove(qint32 userId);

private:
    dao::Database m_db;
};
