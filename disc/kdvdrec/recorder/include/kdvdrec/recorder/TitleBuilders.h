#pragma once
// Turns the caller's title and menu records into registered titles: the
// title object of the title sources, with the stream attributes, commands
// and chapters the registration works on.

#include <memory>
#include <vector>

#include "kdvdrec/media/MediaInfo.h"
#include "kdvdrec/recorder/AuthoringData.h"
#include "platform/Com.h"

namespace kdvdrec {

class CDiscReader;

HRESULT BuildVideoTitle(const KdvdVideoTitleRecord* record, std::unique_ptr<KdvdAuthTitle>* title);
HRESULT BuildStillTitle(const KdvdPhotoTitleRecord* record, std::unique_ptr<KdvdAuthTitle>* title);
// `cells`: the entry frame of each cell (chapter start) of the recording.
HRESULT BuildRecordedTitle(const KdvdCaptureRecord* record, const MediaInfo& info,
                           const std::vector<std::uint32_t>& cells, std::unique_ptr<KdvdAuthTitle>* title);
// A programme of the opened disc taken into the run as it lies on the disc.
HRESULT BuildOnDiscTitle(CDiscReader& disc, const KdvdOnDiscTitleRecord* record,
                         std::unique_ptr<KdvdAuthTitle>* title);
HRESULT BuildMenu(const KdvdMenuRecord* record, std::unique_ptr<KdvdAuthTitle>* menu);

}  // namespace kdvdrec
