#pragma once
// Names of objects shared between processes ("VIMBRA", "Global\VIMBRA_FORWINXP")
// turned into one safe file-name component: letters, digits, '.', '_' and '-'
// stay; every other byte (slashes, backslashes, controls, UTF-8) becomes %XX,
// so no caller's name can reach another folder. Names stay case-sensitive, as
// the system's object names are. Very long names keep a readable head and a
// hash of the whole name.

#include <string>
#include <string_view>

namespace platform {

// Empty only for an empty name. The result is at most 200 bytes long, never
// starts with '.', and distinct names give distinct results (up to the hash).
std::string EncodeObjectName(std::string_view name);

}  // namespace platform
