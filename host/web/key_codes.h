// The page's keyboard: a KeyboardEvent.code name ("KeyA", "Escape", "NumpadEnter" ...) as the
// USB HID usage of the key, which the shared scan-code table turns into set-1 bytes.
#pragma once

#include <string_view>

namespace host::web {

// The usage of the key with this code name; 0 for names a PC keyboard has no key for.
int UsageOfCode(std::string_view code);

}  // namespace host::web
