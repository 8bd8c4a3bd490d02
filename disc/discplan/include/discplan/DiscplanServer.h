#pragma once
// What the Discplan module's exports are made of, apart from the exports
// themselves: its class table entries as registration records, its type
// library and the file name of its companion resource module.

#include <filesystem>
#include <string>

#include "discplan/DiscplanIds.h"
#include "platform/ComRegistration.h"
#include "platform/ComTypeLib.h"

namespace discplan {

// The registration record of one class of the server.
platform::ComClassInfo RegistrationOf(const DiscplanClass& entry);

// The module's type library ("Discplan 1.0 Type Library", DISCPLANLib):
// the eleven classes and their dual interfaces, which add no methods to
// IDispatch; registered beside the classes.
const platform::TypeLibrary& DiscplanTypeLibrary();

// The resource module beside `module`: its file name cut at the last "."
// with "Rc" and the module's own extension appended
// (".../libDiscplan.so" -> ".../libDiscplanRc.so").
std::filesystem::path ResourceModulePath(const std::filesystem::path& module);

}  // namespace discplan
