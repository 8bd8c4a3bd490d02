// Access letters of the menus in the resource files: within one menu each
// letter belongs to one item, so pressing it runs that item instead of
// cycling between items that share it.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <wx/filename.h>
#include <wx/init.h>
#include <wx/xml/xml.h>

namespace {

// The letter after the first single '&' ("&&" is a literal ampersand), in
// lower case; 0 when the label has none.
char AccessLetter(const wxString& label) {
  const std::string text = label.BeforeFirst('\t').utf8_string();
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] == '&') {
      ++i;
      continue;
    }
    return static_cast<char>(std::tolower(static_cast<unsigned char>(text[i + 1])));
  }
  return 0;
}

wxString LabelOf(const wxXmlNode* object) {
  for (const wxXmlNode* child = object->GetChildren(); child; child = child->GetNext())
    if (child->GetName() == "label") return child->GetNodeContent();
  return {};
}

bool IsMenuEntry(const wxXmlNode* node) {
  if (node->GetType() != wxXML_ELEMENT_NODE || node->GetName() != "object") return false;
  const wxString cls = node->GetAttribute("class");
  return cls == "wxMenu" || cls == "wxMenuItem";
}

// Adds "<path>: <letter> shared by <labels>" for every letter two items of
// one menu share, in every menu under `node`.
void CheckMenus(const wxXmlNode* node, const std::string& path, std::vector<std::string>* faults) {
  std::map<char, std::vector<std::string>> letters;
  for (const wxXmlNode* child = node->GetChildren(); child; child = child->GetNext()) {
    if (!IsMenuEntry(child)) continue;
    const wxString label = LabelOf(child);
    // A label is text alone: an element inside it (a botched edit) leaves
    // the item with only the text before that element.
    for (const wxXmlNode* part = child->GetChildren(); part; part = part->GetNext()) {
      if (part->GetName() != "label") continue;
      for (const wxXmlNode* inner = part->GetChildren(); inner; inner = inner->GetNext())
        if (inner->GetType() == wxXML_ELEMENT_NODE)
          faults->push_back(path + ": the label \"" + label.utf8_string() + "\" holds an element <" +
                            inner->GetName().utf8_string() + ">");
    }
    if (const char letter = AccessLetter(label)) letters[letter].push_back(label.utf8_string());
  }
  for (const auto& [letter, labels] : letters) {
    if (labels.size() < 2) continue;
    std::ostringstream text;
    text << path << ": '" << letter << "' shared by";
    for (const std::string& label : labels) text << " \"" << label << '"';
    faults->push_back(text.str());
  }
  for (const wxXmlNode* child = node->GetChildren(); child; child = child->GetNext()) {
    if (child->GetType() != wxXML_ELEMENT_NODE || child->GetName() != "object") continue;
    wxString name = LabelOf(child);
    if (name.empty()) name = child->GetAttribute("name");
    CheckMenus(child, path + "/" + name.utf8_string(), faults);
  }
}

TEST(MenuLetters, NoTwoItemsOfAMenuShareALetter) {
  wxInitializer toolkit;
  ASSERT_TRUE(toolkit.IsOk());
  const wxString files = wxString::FromUTF8(VMB_MENU_RESOURCES);
  std::vector<std::string> faults;
  int menus = 0;
  for (const wxString& file : wxSplit(files, '|', 0)) {
    wxXmlDocument doc;
    ASSERT_TRUE(doc.Load(file)) << file;
    if (!doc.GetRoot()) continue;
    for (const wxXmlNode* top = doc.GetRoot()->GetChildren(); top; top = top->GetNext()) {
      if (top->GetType() != wxXML_ELEMENT_NODE) continue;
      const wxString cls = top->GetAttribute("class");
      if (cls == "wxMenuBar" || cls == "wxMenu") ++menus;
    }
    CheckMenus(doc.GetRoot(), wxFileName(file).GetFullName().utf8_string(), &faults);
  }
  EXPECT_GT(menus, 10) << "the menu resources were not found";
  std::string all;
  for (const std::string& fault : faults) all += fault + "\n";
  EXPECT_TRUE(faults.empty()) << all;
}

}  // namespace
