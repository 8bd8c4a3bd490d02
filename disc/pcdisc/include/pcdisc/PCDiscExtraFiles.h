#pragma once
// The PC disc's files handed to the data disc writer: the writer's hook
// puts every file of the source into the disc's tree under its disc path.

#include "discplan/DataWriter.h"
#include "pcdisc/PCDiscSource.h"

namespace pcdisc {

// Adds Files(autorun) of `source` below `root`, making the folders their
// disc paths name; the first failure is returned, so a disc that would
// miss a file is never written.
HRESULT AddPCDiscFiles(const CPCDiscSource& source, bool autorun, kdvdrec::IKdvdFileFolder* root);

class CPCDiscExtraFiles final : public discplan::IExtraFilesCallBack {
 public:
  CPCDiscExtraFiles(const CPCDiscSource& source, bool autorun) : m_source(source), m_autorun(autorun) {}
  HRESULT AddExtraFiles(kdvdrec::IKdvdFileFolder* root, LONG, LONG) override {
    return AddPCDiscFiles(m_source, m_autorun, root);
  }

 private:
  const CPCDiscSource& m_source;
  bool m_autorun;
};

}  // namespace pcdisc
