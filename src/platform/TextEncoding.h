// The encoding in which the display reads 8-bit text.
#pragma once

namespace platform {

// The display's encoding as libpq's client_encoding names it.
const char* displayEncoding();

} // namespace platform
