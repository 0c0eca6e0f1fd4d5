// Script error numbers and their standard descriptions. The table is the one place where the
// runtime's error texts live; every platform object raises ScriptError with these numbers.
#include "platform/vb/script_error.h"

namespace qv::vb {

std::string DescriptionOf(int32_t number) {
  switch (number) {
    case err::kInvalidProcedureCall: return "Invalid procedure call or argument";
    case err::kOverflow: return "Overflow";
    case err::kOutOfMemory: return "Out of memory";
    case err::kSubscriptOutOfRange: return "Subscript out of range";
    case err::kDivisionByZero: return "Division by zero";
    case err::kTypeMismatch: return "Type mismatch";
    case err::kFileNotFound: return "File not found";
    case err::kPermissionDenied: return "Permission denied";
    case err::kPathNotFound: return "Path not found";
    case err::kInvalidUseOfNull: return "Invalid use of Null";
    case err::kObjectRequired: return "Object required";
    case err::kNoSuchProperty: return "Object doesn't support this property or method";
    case err::kSyntaxErrorInRegExp: return "Syntax error in regular expression";
    case err::kInvalidClassString: return "Invalid class string";
    case err::kProviderError: return "Unspecified error";
    default: return "";
  }
}

ScriptError::ScriptError(int32_t number) : ScriptError(number, DescriptionOf(number)) {}

ScriptError::ScriptError(int32_t number, std::string description)
    : std::runtime_error(description), number_(number), description_(std::move(description)) {}

}  // namespace qv::vb
