// ScriptError: the one error type of the script runtime and of every platform object.
// It carries the script error number and its description; page code catches it in the
// frame's error wrapper. Values of this type are plain data and safe to copy between threads.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace qv::vb {

// Script error numbers the pages and platform objects raise.
namespace err {
inline constexpr int32_t kInvalidProcedureCall = 5;    // "Invalid procedure call or argument"
inline constexpr int32_t kOverflow = 6;                // "Overflow"
inline constexpr int32_t kOutOfMemory = 7;             // "Out of memory"
inline constexpr int32_t kSubscriptOutOfRange = 9;     // "Subscript out of range"
inline constexpr int32_t kDivisionByZero = 11;         // "Division by zero"
inline constexpr int32_t kTypeMismatch = 13;           // "Type mismatch"
inline constexpr int32_t kFileNotFound = 53;           // "File not found"
inline constexpr int32_t kPermissionDenied = 70;       // "Permission denied"
inline constexpr int32_t kPathNotFound = 76;           // "Path not found"
inline constexpr int32_t kInvalidUseOfNull = 94;       // "Invalid use of Null"
inline constexpr int32_t kObjectRequired = 424;        // "Object required"
inline constexpr int32_t kNoSuchProperty = 438;        // "Object doesn't support this property or method"
inline constexpr int32_t kSyntaxErrorInRegExp = 5017;  // "Syntax error in regular expression"
inline constexpr int32_t kInvalidClassString = static_cast<int32_t>(0x800401F3u);  // "Invalid class string"
inline constexpr int32_t kProviderError = static_cast<int32_t>(0x80004005u);       // unspecified provider error
}  // namespace err

// The standard description of a script error number ("" for numbers without one).
std::string DescriptionOf(int32_t number);

// An error raised by script code or a platform object: a number and its description.
class ScriptError : public std::runtime_error {
 public:
  // An error with the standard description of `number`.
  explicit ScriptError(int32_t number);
  // An error with its own description (a provider's message, say).
  ScriptError(int32_t number, std::string description);

  // The error number, compared as a whole 32-bit value.
  int32_t number() const { return number_; }
  // The description text, as the failing component reports it.
  const std::string& description() const { return description_; }

 private:
  int32_t number_;
  std::string description_;
};

}  // namespace qv::vb
