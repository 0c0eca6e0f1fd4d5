// The one regional-settings instance. It is fixed at compile time so that no conversion ever
// depends on the operating system's locale.
#include "platform/vb/locale.h"

namespace qv::vb {

const Locale& Locale::Current() {
  static const Locale locale;
  return locale;
}

}  // namespace qv::vb
