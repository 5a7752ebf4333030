#include "platform/TextEncoding.h"

namespace platform {

#ifdef _WIN32
// libpq takes the system's ANSI code page, the one that QString::fromLocal8Bit reads.
const char* displayEncoding() { return "auto"; }
#else
// Qt reads 8-bit text as UTF-8 under every Unix locale, while libpq's "auto" follows the
// locale and would take SQL_ASCII (no conversion at all) under C or POSIX.
const char* displayEncoding() { return "UTF8"; }
#endif

} // namespace platform
