#include "CExplorer.h"

#include "AppGlobals.h"
#include "ExplorerImages.h"
#include "ExplorerListModel.h"
#include "ExplorerTopic.h"
#include "MInterface.h"
#include "TableListings.h"
#include "TopicQueries.h"
#include "dao/DaoErrors.h"
#include "forms/InputDuringWork.h"
#include "forms/MessageService.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <cmath>

namespace {

const QString kTreeRowsSql = QStringLiteral(
    "SELECT tblExplorerContent.NodeID, tblExplorerContent.NodeName, tblExplorerContent.NodeKey, "
    "tblExplorerContent.IsChild, tblExplorerContent.ParentNodeID, tblExplorerContent.HierarchyPosition "
    "FROM tblExplorerContent ORDER BY tblExplorerContent.NodeID");

// The listings and the tree's table nodes hand their errors on with a word for the user.
AppError withHint(const AppError& e) {
    return e.withDescription(e.description() +
                             QStringLiteral("\r\n\r\nContact the system provider if this problem persists."));
}

AppError objectNotSet(const QString& source) {
    return AppError(91, source, QStringLiteral("Object variable or With block variable not set"));
}

} // namespace

QString CExplorer::nodeKey(const QTreeWidgetItem* node) {
    return node ? node->data(0, NodeKeyRole).toString() : QString();
}

QTreeWidgetItem* CExplorer::findNode(QTreeWidget* tv, const QString& key) {
    if (!tv) return nullptr;
    for (QTreeWidgetItemIterator it(tv); *it; ++it)
        if (nodeKey(*it) == key) return *it;
    return nullptr;
}

CExplorer::CExplorer(QObject* parent) : QObject(parent) {}

void CExplorer::ClearFilter() {
    m_bCancelFilter = true;
    emit KillFilter();
}

void CExplorer::InitBODT() {
    m_oDataTools = CDAODT();
    m_database = g_oDatabase;
}

void CExplorer::SetNode(QTreeWidget* tv, QAbstractItemView* lv) {
    m_tv = tv;
    m_lv = lv;
    if (ExplorerListModel* model = listModel()) model->setMarkIcon(ExplorerImages::image(82));
}

ExplorerListModel* CExplorer::listModel() const {
    return m_lv ? qobject_cast<ExplorerListModel*>(m_lv->model()) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Tree rows

long CExplorer::Count() {
    m_rsTreeRows.reset();
    const dao::Recordset rs = m_oDataTools.DoReturnRS(kTreeRowsSql);
    if (rs.RecordCount() == 0)
        throw AppError(dao::err::NoCurrentRecord, QStringLiteral("CExplorer.Count"),
                       QStringLiteral("No current record."));
    return rs.RecordCount();
}

void CExplorer::RetrieveTreeViewNodes(bool bFirst) {
    if (bFirst) m_rsTreeRows.reset();
    if (!m_rsTreeRows) {
        m_rsTreeRows = m_oDataTools.DoReturnRS(kTreeRowsSql);
        m_rsTreeRows->MoveFirst();
    }
    dao::Recordset& rs = *m_rsTreeRows;
    for (int i = 0; i < rs.fieldCount(); ++i) {
        const QVariant v = rs.Fields(i);
        if (dao::isNull(v)) continue; // the property keeps the previous row's value
        const QString name = rs.fieldName(i);
        if (name == QLatin1String("NodeID"))
            m_iNodeID = v.toInt();
        else if (name == QLatin1String("NodeName"))
            m_sNodeName = v.toString();
        else if (name == QLatin1String("NodeKey"))
            m_sNodeKey = v.toString();
        else if (name == QLatin1String("IsChild"))
            m_bIsChild = v.toLongLong() != 0;
        else if (name == QLatin1String("ParentNodeID"))
            m_iParentNodeID = v.toInt();
        else if (name == QLatin1String("HierarchyPosition"))
            m_lHierarchyPosition = long(v.toLongLong());
    }
    rs.MoveNext();
}

QString CExplorer::RetrieveParentNode(int iNodeID) {
    InitBODT();
    const dao::Recordset parent = m_oDataTools.DoReturnRS(
        QStringLiteral(
            "SELECT tblExplorerContent.ParentNodeID, tblExplorerContent.NodeName FROM tblExplorerContent "
            "WHERE tblExplorerContent.NodeID = ?"),
        {iNodeID});
    const QVariant parentID = parent.Fields(QStringLiteral("ParentNodeID")); // no row: no current record
    const dao::Recordset node = m_oDataTools.DoReturnRS(
        QStringLiteral(
            "SELECT tblExplorerContent.NodeKey, tblExplorerContent.NodeName FROM tblExplorerContent "
            "WHERE tblExplorerContent.NodeID = ?"),
        {parentID});
    return node.isEOF() ? QString() : node.Fields(QStringLiteral("NodeKey")).toString();
}

// ---------------------------------------------------------------------------------------------
// Table and field nodes

void CExplorer::RetrieveTopLevelTables(QTreeWidget* tv, QAbstractItemView* lv, int iImage,
                                       int iSelectedImage) {
    SetNode(tv, lv);
    AddTableNodes(ExplorerTopics::databaseKey(), iImage, iSelectedImage);
}

void CExplorer::AddTableNodes(const QString& sParentKey, int iImage, int iSelectedImage) {
    try {
        QTreeWidgetItem* parent = findNode(m_tv, sParentKey);
        if (!parent)
            throw AppError(35601, QStringLiteral("CExplorer.AddTableNodes"),
                           QStringLiteral("Element not found"));
        const QIcon icon = ExplorerImages::nodeIcon(iImage, iSelectedImage);
        for (const QString& table : TableListings::explorerTables(m_database)) {
            if (findNode(m_tv, table)) continue; // added before: a tree key is unique
            auto* node = new QTreeWidgetItem(parent, {table});
            node->setData(0, NodeKeyRole, table);
            node->setData(0, NodeTagRole, QStringLiteral("Table"));
            node->setIcon(0, icon);
        }
    } catch (const AppError& e) {
        throw withHint(e);
    }
}

void CExplorer::RetreiveTopTableFields(QTreeWidget* tv, const QString& sTableName, int iImage,
                                       int iSelectedImage) {
    try {
        QStringList fields;
        try {
            fields = TableListings::fieldNames(m_database, sTableName);
        } catch (const AppError& e) {
            // A table that is gone meanwhile gets no fields.
            if (e.number() == dao::err::NoSuchTable || e.number() == dao::err::ItemNotFound) return;
            throw;
        }
        QTreeWidgetItem* parent = findNode(tv, sTableName);
        if (!parent)
            throw AppError(35601, QStringLiteral("CExplorer.RetreiveTopTableFields"),
                           QStringLiteral("Element not found"));
        const QIcon icon = ExplorerImages::nodeIcon(iImage, iSelectedImage);
        for (const QString& field : fields) {
            const QString key = sTableName + QLatin1Char('_') + field;
            if (findNode(tv, key)) continue;
            auto* node = new QTreeWidgetItem(parent, {field});
            node->setData(0, NodeKeyRole, key);
            node->setData(0, NodeTagRole, QStringLiteral("Field"));
            node->setIcon(0, icon);
        }
    } catch (const AppError& e) {
        throw withHint(e);
    }
}

// ---------------------------------------------------------------------------------------------
// Listings

bool CExplorer::displayAllOf(long count) {
    if (count < kAskFrom) return true;
    const int answer = MessageService::MsgBox(
        QStringLiteral(
            "10000 or more records are associated with the chosen item.  It may take a few minutes to "
            "display them all.\r\n\r\nDo you want to display all of these records in the Explorer now?"),
        vb::OKCancel | vb::Question | vb::DefaultButton2, QStringLiteral("Explorer"));
    return answer != vb::Cancel;
}

std::vector<qint64> CExplorer::readKeys(const ListingQuery& query, long count) {
    long lastReported = 0;
    QString lastText;
    return ExplorerListModel::readRowKeys(m_database, query, [&](long row) {
        if (row - lastReported > 200) {
            const double percent = count > 0 ? 100.0 * double(row) / double(count) : 100.0;
            const QString text = QString::number(std::lround(percent)) + QStringLiteral("% complete");
            // A text that would not change the status bar is not sent again.
            if (text != lastText) emit PercentDoneOrStatusMessage(text);
            lastText = text;
            lastReported = row;
        }
    });
}

void CExplorer::ListProperties(QTreeWidgetItem* node, bool bUseFilter) {
    if (!node || !node->parent()) throw objectNotSet(QStringLiteral("CExplorer.ListProperties"));
    const QString parentKey = nodeKey(node->parent());
    if (parentKey == ExplorerTopics::surveyDataKey()) {
        const long topic = ExplorerTopics::fromTreeKey(nodeKey(node));
        std::optional<ListingQuery> query;
        const bool shown = m_lv && m_lv->isVisible();
        {
            // What the user clicks or types while the window paints on is dropped: it was meant
            // for the window as it stood, not for the list that follows.
            InputDuringWork input;
            query = OpenTopicRecordset(node, bUseFilter, input);
        }
        // A window the user closed meanwhile has closed now: it lists nothing, nor asks about it.
        if (shown && !m_lv->isVisible()) return;
        ListTopicRecords(topic, query);
    } else if (parentKey == ExplorerTopics::databaseKey()) {
        ListTableContents(node);
    }
}

void CExplorer::ListTableContents(QTreeWidgetItem* node) {
    try {
        ExplorerListModel* model = listModel();
        if (!model) throw objectNotSet(QStringLiteral("CExplorer.ListTableContents"));
        const ListingQuery query = TableListings::listing(m_database, node->text(0));
        const long count = ExplorerListModel::countRows(m_database, query);
        if (count == 0) {
            emit PercentDoneOrStatusMessage(QStringLiteral("The selected table contains no data"));
            return;
        }
        if (!displayAllOf(count)) {
            model->clear();
            return;
        }
        std::vector<qint64> keys = readKeys(query, count);
        m_listedTopic = -1;
        model->setListing(m_database, query, std::move(keys), ExplorerImages::image(25));
        emit PercentDoneOrStatusMessage(QStringLiteral("100% complete"));
    } catch (const AppError& e) {
        throw withHint(e);
    }
}

void CExplorer::ListTopicRecords(long topic, const std::optional<ListingQuery>& query) {
    if (!query) return; // the filter was refused: the list stays as it is
    try {
        ExplorerListModel* model = listModel();
        if (!model) throw objectNotSet(QStringLiteral("CExplorer.ListTopicRecords"));
        // Whether there are rows, and whether so many that the user is asked first: counting all
        // of a big topic would cost as much as reading it. The rows a listing names are few and
        // already found: they are read at once, and their number is the count (counting them
        // first would read them twice). Those found while the records were judged count too.
        ListingQuery listing = *query;
        std::vector<qint64> named;
        long count = 0;
        if (query->namesItsRows()) {
            named = ExplorerListModel::readRowKeys(m_database, *query);
            count = long(named.size());
        } else if (query->rowsFound >= kAskFrom) {
            // A filtered listing that does not name its rows has found more than that.
            static_assert(TopicQueries::kNamedRowsAtMost + 1 == kAskFrom);
            count = query->rowsFound;
        } else {
            // Found in pieces along the rows' table, as far as the question needs. Fewer are
            // named, and read in the listing's order by their keys: a filter that keeps few of
            // many rows is not walked twice.
            const std::vector<qint64> found = ExplorerListModel::rowKeysUpTo(m_database, *query, kAskFrom);
            count = std::min(long(found.size()), kAskFrom);
            if (count < kAskFrom) {
                listing = query->naming(found);
                named = ExplorerListModel::readRowKeys(m_database, listing);
                count = long(named.size());
            }
        }
        if (count == 0) {
            // Whatever the dropped filter makes the window list meanwhile stays on show.
            ClearFilter();
            emit PercentDoneOrStatusMessage(QStringLiteral(
                "There are no records meeting the chosen filter criteria for this survey component"));
        } else {
            model->clear();
            if (!displayAllOf(count)) return;
            m_listedTopic = topic;
            auto keyMaker = [topic](const QVector<QVariant>& values) {
                return TopicQueries::recordKey(topic, values, true);
            };
            if (count < kAskFrom || listing.namesItsRows()) {
                // Few rows, or rows the listing names: read in one go.
                std::vector<qint64> keys =
                    listing.namesItsRows() ? std::move(named) : readKeys(listing, count);
                model->setListing(m_database, listing, std::move(keys), ExplorerImages::image(36), keyMaker);
                emit PercentDoneOrStatusMessage(QStringLiteral("100% complete"));
            } else {
                // A long topic shows its first rows at once and reads the others while the user
                // looks at them.
                QObject::disconnect(m_listingComplete);
                m_listingComplete = connect(model, &ExplorerListModel::listingComplete, this, [this] {
                    QObject::disconnect(m_listingComplete);
                    emit PercentDoneOrStatusMessage(QStringLiteral("100% complete"));
                });
                model->beginListing(m_database, listing, ExplorerImages::image(36), keyMaker);
            }
        }
        if (m_lv) m_lv->clearSelection();
    } catch (const AppError& e) {
        throw withHint(e);
    }
}

std::optional<ListingQuery> CExplorer::OpenTopicRecordset(QTreeWidgetItem* node, bool bUseFilter,
                                                          InputDuringWork& input) {
    const QString key = nodeKey(node);
    const long topic = ExplorerTopics::fromTreeKey(key);
    if (topic < 0) return std::nullopt;
    if (!bUseFilter) return TopicQueries::listing(topic);
    if (!IsTopicFilterValid(key)) {
        ClearFilter();
        emit PercentDoneOrStatusMessage(ExplorerFilter::refusalText(topic));
        return std::nullopt;
    }
    m_bCancelFilter = false;
    // What the filter asks of the records may need all of them read first (a paper sheet that few
    // have): the window says how far that has got, and paints meanwhile. What the user clicks or
    // types meanwhile is dropped.
    return TopicQueries::listing(topic, m_filter, m_database, TopicQueries::kNamedRowsAtMost,
                                 [this, &input, told = -1](int percent) mutable {
                                     if (percent != told)
                                         emit PercentDoneOrStatusMessage(QString::number(percent) +
                                                                         QStringLiteral("% complete"));
                                     told = percent;
                                     input.letPaint();
                                 });
}

bool CExplorer::IsTopicFilterValid(const QString& topicKey) const {
    return m_filter.isCompleteFor(ExplorerTopics::fromTreeKey(topicKey));
}

// ---------------------------------------------------------------------------------------------
// Record keys

QString CExplorer::ResolveFindEditModeKey(long iTopic, long item, bool bWithExtraIdentifier) const {
    if (!TopicQueries::topic(iTopic)) return QString();
    ExplorerListModel* model = listModel();
    if (!model || !model->hasRow(item))
        throw objectNotSet(QStringLiteral("CExplorer.ResolveFindEditModeKey"));
    return TopicQueries::recordKey(iTopic, model->values(item), bWithExtraIdentifier);
}

long CExplorer::DoListViewKeyMatch(const QString& sKey, QAbstractItemView* lv) const {
    const auto* model = lv ? qobject_cast<const ExplorerListModel*>(lv->model()) : nullptr;
    if (!model) throw objectNotSet(QStringLiteral("CExplorer.DoListViewKeyMatch"));
    const QString wanted = sKey.trimmed();
    auto matches = [&](long p) { return model->itemKey(p).trimmed() == wanted; };

    // In a topic listing the key names its record: the rows of that record are found in the
    // database and only they are compared, however long the list is.
    if (const TopicQueries::Topic* t = TopicQueries::topic(m_listedTopic); t && model->totalRows() > 0) {
        const QStringList parts = wanted.split(QLatin1Char('|'));
        QStringList terms;
        QVariantList params;
        bool readable = parts.size() >= t->keyParts.size();
        for (int i = 0; readable && i < t->keyParts.size(); ++i) {
            const TopicQueries::KeyPart& part = t->keyParts[i];
            const QString expr = t->columns[part.column - 1].expr;
            if (part.isDate) {
                const QDateTime dt = MInterface::ParseKeyDate(parts[i]);
                readable = dt.isValid();
                terms << expr + QStringLiteral(" >= ? AND ") + expr + QStringLiteral(" < ?");
                params << dt << dt.addSecs(60);
            } else {
                bool ok = false;
                const qint64 id = parts[i].trimmed().toLongLong(&ok);
                readable = ok;
                terms << expr + QStringLiteral(" = ?");
                params << id;
            }
        }
        if (readable) {
            long best = -1;
            m_database.ForEachRow(QStringLiteral("SELECT ") + t->rowKey + QLatin1Char(' ') + t->from +
                                      QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND ")),
                                  params, [&](const dao::RowReader& r) {
                                      const long p = model->positionOfRowKey(r.integer(0));
                                      if (p >= 0 && (best < 0 || p < best) && matches(p)) best = p;
                                      return true;
                                  });
            return best < 0 ? -9999 : best + 1;
        }
    }
    for (long p = 0; p < model->totalRows(); ++p)
        if (matches(p)) return p + 1;
    return -9999;
}
