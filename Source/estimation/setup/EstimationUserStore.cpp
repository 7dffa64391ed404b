/*
 * Reads and writes estimation users in tblUserIDs. Every text goes through typed, so a null
 * QString is stored as empty text, not Null. remove asks an EstimateDefinitionStore on the same
 * database whether any definition names the user and throws a kUsedByEstimate refusal before
 * deleting. changeContacts raises NoCurrentRecord when its update touched no row.
 */
#include "EstimationUserStore.h"

#include "AppError.h"
#include "EstimateDefinitionStore.h"
#include "SetupRefusals.h"
#include "dao/DaoErrors.h"

namespace {
QString typed(const QString& text) {
    // Empty boxes then write empty text rather than Null, for the name and all four contacts
    // alike.
    return text.isNull() ? QStringLiteral("") : text;
}
} // namespace

EstimationUserStore::EstimationUserStore(dao::Database database) : m_db(std::move(database)) {}

std::optional<StoredUserContacts> EstimationUserStore::find(qint32 userId) const {
    const dao::Recordset rs =
        m_db.OpenRecordset(QStringLiteral("SELECT email, PrimaryPhoneNumber, SecondaryPhoneNumber, FaxNumber "
                                          "FROM tblUserIDs WHERE UserID = ?;"),
                           {userId});
    if (rs.isEOF()) return std::nullopt;
    // Fields are taken by position, in the SELECT's order: email, primary phone, secondary phone,
    // fax.
    return StoredUserContacts{rs.Fields(0), rs.Fields(1), rs.Fields(2), rs.Fields(3)};
}

bool EstimationUserStore::namedByEstimate(qint32 userId) const {
    // Any definition name at all counts as naming the user; the store answers names ordered by
    // name.
    return !EstimateDefinitionStore(m_db)
                .definitionsNaming(EstimateDefinitionStore::Reference::User, userId)
                .isEmpty();
}

qint32 EstimationUserStore::add(const EstimationUser& user) {
    const UserContacts& c = user.contacts;
    m_db.Execute(
        QStringLiteral("INSERT INTO tblUserIDs (Name, email, PrimaryPhoneNumber, SecondaryPhoneNumber, "
                       "FaxNumber) VALUES (?, ?, ?, ?, ?);"),
        {typed(user.name), typed(c.email), typed(c.primaryPhone), typed(c.secondaryPhone), typed(c.fax)});
    return qint32(m_db.lastInsertId());
}

void EstimationUserStore::changeContacts(qint32 userId, const UserContacts& c) {
    // Only the four contact columns are set; the user's name is left as stored.
    m_db.Execute(
        QStringLiteral("UPDATE tblUserIDs SET email = ?, PrimaryPhoneNumber = ?, SecondaryPhoneNumber = ?, "
                       "FaxNumber = ? WHERE UserID = ?;"),
        {typed(c.email), typed(c.primaryPhone), typed(c.secondaryPhone), typed(c.fax), userId});
    // Zero affected rows is taken to mean no user has that identifier any more.
    if (m_db.RecordsAffected() == 0)
        throw AppError(dao::err::NoCurrentRecord, QStringLiteral("EstimationUserStore::changeContacts"),
                       QStringLiteral("The user is no longer in the database."));
}

void EstimationUserStore::remove(qint32 userId) {
    // Asked again inside the write: an estimate may have come to name the user since the
    // dialog's own check, while the question waited.
    if (namedByEstimate(userId))
        throw AppError(SetupRefusals::kUsedByEstimate, QStringLiteral("EstimationUserStore::remove"),
                       QStringLiteral("An estimate definition names this user."));
    // Reached only after the refusal check above has found no definition naming the user.
    m_db.Execute(QStringLiteral("DELETE FROM tblUserIDs WHERE UserID = ?;"), {userId});
}
