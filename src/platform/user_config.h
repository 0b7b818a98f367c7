// The rider's own settings file, beside no journal: the settings in it hold
// for every journal the rider opens, and a journal never carries one.
#pragma once
#include <optional>
#include <string>

namespace velomar {

// $XDG_CONFIG_HOME/velomar/config, or ~/.config/velomar/config when that
// variable is unset, empty or not an absolute path (the XDG base directory
// rules); empty when HOME is not set either.
std::string UserConfigPath();

// The whole file, or nothing when there is no file at `path` that this user
// can reach. A file that is there but cannot be read (a folder, no permission
// on the file itself) throws RunTimeError: a setting the rider wrote down must
// not be passed over in silence.
std::optional<std::string> ReadFileIfThere(const std::string& path);

}  // namespace velomar
