#pragma once
// The two image writers of data discs. The CD writer lays out ISO 9660
// with the Joliet name set; the DVD writer is the DVD engine's bridge
// builder (UDF 1.02 with ISO 9660 and Joliet) over the image file. Both
// start from an empty root that the caller's hook fills.

#include <memory>

#include "discplan/DataWriter.h"

namespace discplan {

std::unique_ptr<IDataImageWriter> NewCdImageWriter();
std::unique_ptr<IDataImageWriter> NewDvdImageWriter();

}  // namespace discplan
