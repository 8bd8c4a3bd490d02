#pragma once
// The class registrations' keys under HKCR, shared by the class and the
// type library registration: writing a key with its values, and deleting a
// key with everything below it.

#include <initializer_list>
#include <string>
#include <utility>

#include "platform/Registry.h"

namespace platform::comkeys {

// Sets the default value (and more values) of HKCR\<path>, making the key.
bool WriteKey(const std::string& path, const std::string& value,
              std::initializer_list<std::pair<const char*, std::string>> more = {});

// Deletes `name` below `parent` with all its sub-keys. True when it is gone.
bool DeleteTree(HKEY parent, const std::string& name);

}  // namespace platform::comkeys
