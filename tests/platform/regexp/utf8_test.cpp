// The UTF-8 check that lets searches skip PCRE2's own check must never pass a text PCRE2 would
// refuse (that text would reach PCRE2 unchecked): compared with PCRE2's verdict on every one-
// and two-byte text, every three-byte text from a lead byte up, four-byte texts around every
// boundary of their continuation bytes, and sequences at every offset inside ASCII runs.
#include <gtest/gtest.h>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <string>

#include "platform/regexp/utf8.h"

namespace qv::rx {
namespace {

class Pcre2Verdict {
 public:
  Pcre2Verdict() {
    int error = 0;
    PCRE2_SIZE offset = 0;
    code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(""), 0, PCRE2_UTF, &error, &offset, nullptr);
    data_ = pcre2_match_data_create_from_pattern(code_, nullptr);
  }
  ~Pcre2Verdict() {
    pcre2_match_data_free(data_);
    pcre2_code_free(code_);
  }
  bool Valid(const std::string& s) const {
    int rc = pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(s.data()), s.size(), 0, 0, data_, nullptr);
    return !(rc <= PCRE2_ERROR_UTF8_ERR1 && rc >= PCRE2_ERROR_UTF8_ERR21);
  }

 private:
  pcre2_code* code_ = nullptr;
  pcre2_match_data* data_ = nullptr;
};

TEST(ValidUtf8, AgreesWithPcre2) {
  Pcre2Verdict pcre2;
  int disagreements = 0;
  auto check = [&](const std::string& s) {
    if (ValidUtf8(s) != pcre2.Valid(s) && ++disagreements <= 10) {
      std::string hex;
      for (unsigned char c : s) hex += " " + std::to_string(c);
      ADD_FAILURE() << "bytes" << hex << ": ours " << ValidUtf8(s);
    }
  };
  std::string s;
  for (int a = 0; a < 256; ++a) {
    check(std::string(1, static_cast<char>(a)));
    for (int b = 0; b < 256; ++b) {
      s = {static_cast<char>(a), static_cast<char>(b)};
      check(s);
      if (a >= 0xE0) {
        for (int c = 0; c < 256; ++c) check(s + static_cast<char>(c));
      }
      if (a >= 0xF0) {
        for (int c : {0x00, 0x7F, 0x80, 0xBF, 0xC0, 0xFF})
          for (int d : {0x00, 0x7F, 0x80, 0xBF, 0xC0, 0xFF})
            check(s + static_cast<char>(c) + static_cast<char>(d));
      }
    }
  }
  // Inside and at the ends of ASCII runs, where the check goes eight bytes at a time.
  const std::string sequences[] = {"\xe4\xb8\xad",     "\xe4\xb8",         "\x80", "\xc0\xaf", "\xed\xa0\x80",
                                   "\xf4\x90\x80\x80", "\xf0\x9f\x98\x80", "\xff"};
  for (const std::string& seq : sequences)
    for (std::size_t before = 0; before < 17; ++before)
      for (std::size_t after : {0, 1, 7, 8, 9}) check(std::string(before, 'a') + seq + std::string(after, 'b'));
  EXPECT_EQ(disagreements, 0);
}

}  // namespace
}  // namespace qv::rx
