#include "ColumnFit.h"

#include <QDateTime>
#include <QHash>
#include <QStringList>
#include <algorithm>
#include <charconv>
#include <set>
#include <thread>

namespace sheet {

namespace {

// Advance widths of a common sans-serif face, in thousandths of the font size.
int charWidth(QChar c) {
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9') return 556;
    if (u >= 'a' && u <= 'z') {
        static const int lower[26] = {556, 556, 500, 556, 556, 278, 556, 556, 222, 222, 500, 222, 833,
                                      556, 556, 556, 556, 333, 500, 278, 556, 500, 722, 500, 500, 500};
        return lower[u - 'a'];
    }
    if (u >= 'A' && u <= 'Z') {
        static const int upper[26] = {667, 667, 722, 722, 667, 611, 778, 722, 278, 500, 667, 556, 833,
                                      722, 778, 667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611};
        return upper[u - 'A'];
    }
    switch (u) {
    case ' ':
    case '.':
    case ',':
    case ':':
    case ';':
    case '/':
    case '\\':
    case '!':
    case '[':
    case ']':
        return 278;
    case '-':
    case '(':
    case ')':
        return 333;
    case '\'':
    case '|':
        return 260;
    default:
        break;
    }
    return u < 128 ? 584 : 1000; // other signs; anything beyond ASCII counted generously
}

// The value as the office shows it, with every digit written as 0. Called for every cell of a
// report, so numbers are written without QString's formatting and text is copied only when it
// holds a digit.
QString shownKind(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::UnknownType:
        return QString();
    case QMetaType::QDate:
    case QMetaType::QDateTime: {
        // The column's date format is the longest any of its values needs.
        switch (dateDetail(v.toDateTime())) {
        case DateDetail::Second:
            return QStringLiteral("00-00-0000 00:00:00");
        case DateDetail::Minute:
            return QStringLiteral("00-00-0000 00:00");
        case DateDetail::Day:
            break;
        }
        return QStringLiteral("00-00-0000");
    }
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool: {
        // The general format: up to 15 significant digits, as printf's %.15g writes them.
        char buffer[40];
        const auto end =
            std::to_chars(buffer, buffer + sizeof buffer, v.toDouble(), std::chars_format::general, 15).ptr;
        for (char* p = buffer; p != end; ++p)
            if (*p >= '0' && *p <= '9') *p = '0';
        return QString::fromLatin1(buffer, int(end - buffer));
    }
    default:
        break;
    }
    QString text = v.toString();
    const auto digit = std::find_if(text.cbegin(), text.cend(), [](QChar c) { return c.isDigit(); });
    if (digit == text.cend()) return text;
    for (QChar& c : text)
        if (c.isDigit()) c = QLatin1Char('0');
    return text;
}

} // namespace

int estimatedWidth(const QString& text) {
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        int width = 0;
        for (QChar c : line)
            width += charWidth(c);
        widest = std::max(widest, width);
    }
    return widest;
}

namespace {

// The rows of the few widest kinds of one column.
std::vector<size_t> widestRowsOfColumn(const Block& block, size_t c) {
    // A kind is kept when it may be as wide as the widest: the estimate may be off by this much.
    const double margin = 0.85;
    const size_t maxKinds = 12;
    QHash<QString, size_t> firstRowOfKind;
    for (size_t r = 0; r < block.size(); ++r) {
        if (c >= block[r].size()) continue;
        const QString kind = shownKind(block[r][c]);
        if (!kind.isEmpty() && !firstRowOfKind.contains(kind)) firstRowOfKind.insert(kind, r);
    }
    std::vector<std::pair<int, size_t>> kinds; // estimated width, row
    kinds.reserve(size_t(firstRowOfKind.size()));
    for (auto it = firstRowOfKind.cbegin(); it != firstRowOfKind.cend(); ++it)
        kinds.emplace_back(estimatedWidth(it.key()), it.value());
    std::sort(kinds.begin(), kinds.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    std::vector<size_t> rows;
    for (size_t k = 0; k < kinds.size() && k < maxKinds; ++k) {
        if (kinds[k].first < margin * kinds.front().first) break;
        rows.push_back(kinds[k].second);
    }
    return rows;
}

} // namespace

std::vector<size_t> widestRows(const Block& block) {
    const size_t columns = block.empty() ? 0 : block.front().size();
    // Every cell of a long report is looked at: the columns are looked at side by side.
    std::vector<std::vector<size_t>> perColumn(columns);
    const size_t workers = block.size() < 4096
                               ? 1
                               : std::min<size_t>(columns, std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::thread> threads;
    for (size_t w = 1; w < workers; ++w)
        threads.emplace_back([&, w] {
            for (size_t c = w; c < columns; c += workers)
                perColumn[c] = widestRowsOfColumn(block, c);
        });
    for (size_t c = 0; c < columns; c += std::max<size_t>(workers, 1))
        perColumn[c] = widestRowsOfColumn(block, c);
    for (std::thread& t : threads)
        t.join();
    std::set<size_t> rows;
    for (const auto& column : perColumn)
        rows.insert(column.begin(), column.end());
    return std::vector<size_t>(rows.begin(), rows.end());
}

DateDetail dateDetail(const QDateTime& value) {
    const QTime t = value.time();
    if (t.second() != 0 || t.msec() != 0) return DateDetail::Second;
    if (t.hour() != 0 || t.minute() != 0) return DateDetail::Minute;
    return DateDetail::Day;
}

} // namespace sheet
