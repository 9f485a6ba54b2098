// The codes of the server's own messages: kind "S" of the message table,
// seeded in the three interface languages. A refusal names its code here
// and fills the text's "%s" in order.
#pragma once

namespace vantor {

inline constexpr const char* kMsgNoRightToAdd = "900001";          // program
inline constexpr const char* kMsgNoRightToChange = "900002";       // program
inline constexpr const char* kMsgNoRightToDelete = "900003";       // program
inline constexpr const char* kMsgNoSourceLine = "900004";          // line
inline constexpr const char* kMsgOverReturned = "900005";          // line, total, received
inline constexpr const char* kMsgOverReturnedPackages = "900006";  // line, total, received
inline constexpr const char* kMsgOtherCompany = "900007";          // company
inline constexpr const char* kMsgBadSourceKind = "900008";         // kind
inline constexpr const char* kMsgQuantityNotPositive = "900009";
inline constexpr const char* kMsgChangedMeanwhile = "900010";
inline constexpr const char* kMsgNegativePackages = "900011";
inline constexpr const char* kMsgAuditFieldFixed = "900012";  // field, stored, sent
inline constexpr const char* kMsgOutsideBaseLimits = "900013";  // base data, code

}  // namespace vantor
