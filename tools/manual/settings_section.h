// The manual page's entries for the settings, in groff, written from the settings table: the
// table is the one description of every setting.
#pragma once

#include <span>
#include <string>

#include "host/settings.h"

namespace manual {

// One ".TP" entry a setting: its name and values, its help, its default.
std::string SettingsSection(std::span<const host::Setting> settings);

}  // namespace manual
