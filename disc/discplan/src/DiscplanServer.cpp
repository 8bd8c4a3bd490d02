/*
 * Builds the registration data of the server's COM classes and of its type library from shared
 * constants and the class table, so that both carry the same names and GUIDs. RegistrationOf turns
 * one table entry into a record, while DiscplanTypeLibrary walks the whole table.
 * ResourceModulePath works apart from them and only computes a file name.
 */
#include "discplan/DiscplanServer.h"

namespace discplan {

platform::ComClassInfo RegistrationOf(const DiscplanClass& entry) {
  const std::string name(entry.name);
  platform::ComClassInfo info;
  info.clsid = entry.clsid;
  // For an entry named Foo this gives the module name followed by .Foo.1, and the
  // version-independent form below drops the .1.
  info.progId = std::string(kDiscplanModuleName) + "." + name + ".1";
  info.versionIndependentProgId = std::string(kDiscplanModuleName) + "." + name;
  info.description = name + " Class";
  info.threadingModel = "Apartment";
  // Must be the same GUID as lib.libid below, since this is how a class's registration points to
  // the library.
  info.typeLib = platform::GuidToString(LIBID_DISCPLANLib);
  info.programmable = true;
  return info;
}

const platform::TypeLibrary& DiscplanTypeLibrary() {
  // Built by the first call and shared by later ones, so the returned reference stays valid until
  // static destruction.
  static const platform::TypeLibrary library = [] {
    platform::TypeLibrary lib;
    lib.libid = LIBID_DISCPLANLib;
    lib.major = 1;
    lib.minor = 0;
    lib.name = "DISCPLANLib";
    lib.helpString = std::string(kDiscplanModuleName) + " 1.0 Type Library";
    for (const DiscplanClass& entry : kDiscplanClasses) {
      const std::string name(entry.name);
      // The dual interface GUID goes into both lists, which ties each class to its interface.
      lib.classes.push_back({entry.clsid, name, name + " Class", entry.dual});
      lib.interfaces.push_back({entry.dual, "I" + name, "I" + name + " Interface", {}});
    }
    return lib;
  }();
  return library;
}

std::filesystem::path ResourceModulePath(const std::filesystem::path& module) {
  const std::string file = module.filename().string();
  const size_t dot = file.rfind('.');
  // The split is at the last dot: a.b.dll becomes a.bRc.dll, and a name without a dot just gets Rc
  // at its end.
  const std::string stem = dot == std::string::npos ? file : file.substr(0, dot);
  const std::string extension = dot == std::string::npos ? std::string() : file.substr(dot);
  return module.parent_path() / (stem + "Rc" + extension);
}

}  // namespace discplan
