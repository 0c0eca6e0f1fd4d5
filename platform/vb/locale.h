// Locale: the regional formats the runtime uses for dates, times and numbers.
// One process-wide, immutable instance; nothing reads the operating system's locale.
#pragma once

namespace qv::vb {

struct Locale {
  // Short date "yyyy-M-d", long time "H:mm:ss", decimal point ".", digit grouping "," by three.
  char decimal_point = '.';
  char group_separator = ',';
  int group_size = 3;
  char date_separator = '-';
  char time_separator = ':';

  // The locale every conversion uses.
  static const Locale& Current();
};

}  // namespace qv::vb
