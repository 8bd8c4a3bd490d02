// Which image types a format's writer stores, as the format table tells.

#include "k32File/FormatInfo.h"
#include "vmbBuf/vmbBuf.h"

namespace {

struct Capabilities {
  WORD plain = 0;
  WORD deep = 0;
  bool known = false;
};

// Copies the two capability words out so that the format block can be released here. An id without
// a block comes back with known = false, which the caller treats as storing nothing.
Capabilities CapabilitiesOf(int formatId) {
  Capabilities c;
  HGLOBAL block = kfFileGetFormatInfo(formatId);
  if (!block) return c;
  const auto* info = static_cast<const KFFORMATINFO*>(block);
  c.plain = info->wCapability;
  c.deep = info->wCapabilityEx;
  c.known = true;
  kfFileFreeFormatInfo(block);
  return c;
}

}  // namespace

extern "C" {

BOOL gfnCheckValidDataType(int formatId, DWORD dataType) {
  const Capabilities c = CapabilitiesOf(formatId);
  // A format marked as not offered is refused for every type, whatever its other bits say.
  if (!c.known || (c.plain & KF_NOT_OFFERED)) return FALSE;
  switch (dataType) {
    case IMGTYPE_BILEVEL: return (c.plain & KF_CAN_BILEVEL) != 0;
    case IMGTYPE_INDEX4: return (c.plain & KF_CAN_INDEX4) != 0;
    case IMGTYPE_INDEX8: return (c.plain & KF_CAN_INDEX8) != 0;
    case IMGTYPE_GREY8: return (c.plain & KF_CAN_GREY8) != 0;
    case IMGTYPE_RGB16: return (c.plain & KF_CAN_RGB16) != 0;
    case IMGTYPE_RGB24: return (c.plain & KF_CAN_RGB24) != 0;
    case IMGTYPE_RGBA32: return (c.plain & KF_CAN_RGBA32) != 0;
    // The types with 16 bits a channel have their flags in the second word, so they must be tested
    // against deep, not plain.
    case IMGTYPE_GREY16: return (c.deep & KF_CAN_GREY16) != 0;
    case IMGTYPE_RGB48: return (c.deep & KF_CAN_RGB48) != 0;
    case IMGTYPE_RGBA64: return (c.deep & KF_CAN_RGBA64) != 0;
    default: return FALSE;
  }
}

// Alpha travels as the fourth byte of a 32-bit pixel, so a 24-bit picture can take one only where
// the format stores RGBA32. gfnWriteBufferToFile1 asks this before it merges.
BOOL gfnCheckMaskValidDataType(int formatId, DWORD dataType) {
  return dataType == IMGTYPE_RGB24 && gfnCheckValidDataType(formatId, IMGTYPE_RGBA32);
}

}  // extern "C"
