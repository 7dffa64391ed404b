#pragma once

// Error numbers raised by the spreadsheet layer. They keep the values the automation object
// model has always raised, because the exporter branches on them.
namespace sheet::err {

inline constexpr long SubscriptOutOfRange = 9; // no worksheet of that name or index
inline constexpr long OfficeUnavailable = 462; // the office cannot be started or no longer answers
inline constexpr long OfficeError = 1004;      // the office refused the operation (load, store, macro...)

} // namespace sheet::err
