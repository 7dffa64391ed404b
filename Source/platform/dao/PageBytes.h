#pragma once

#include <QtGlobal>

// The byte forms of SQLite's file format that a reader of raw pages needs: big-endian integers of two
// and four bytes, and the variable-length integer of cells and records.
namespace dao::detail {

inline quint32 get2(const unsigned char* p) {
    return (quint32(p[0]) << 8) | quint32(p[1]);
}

inline quint32 get4(const unsigned char* p) {
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

// SQLite's variable-length integer at p, read no further than end; answers its length, 0 when it
// runs past end.
inline int varint(const unsigned char* p, const unsigned char* end, quint64& value) {
    value = 0;
    for (int i = 0; i < 9; ++i) {
        if (p + i >= end) return 0;
        if (i == 8) {
            value = (value << 8) | p[i];
            return 9;
        }
        value = (value << 7) | (p[i] & 0x7F);
        if ((p[i] & 0x80) == 0) return i + 1;
    }
    return 0;
}

} // namespace dao::detail
