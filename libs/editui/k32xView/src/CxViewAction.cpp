// The commands of kxvAction on a view object.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "CxView.h"

namespace xv {

// Runs one command and returns its int result, with 0 also standing for an unknown command or a
// missing argument. What `in` and `out` mean depends on the command: `in` is usually a record or
// point to read or fill, while `out` is either a plain number or an address cast to INT_PTR, which
// is why both casts are made up front and used only in the cases that expect an address. A getter
// can return 0 as a real value, so 0 alone does not prove failure.
int CxView::Action(int command, void* in, INT_PTR out) {
  auto* pointOut = reinterpret_cast<POINT*>(out);
  auto* rectOut = reinterpret_cast<RECT*>(out);
  switch (command) {
    case XVA_SETCALLBACKS: {
      // The four pointers are replaced together, so a record with null members removes the hooks
      // set before. The source procedure is left alone; only XVA_SETSOURCE sets that.
      if (!in) return 0;
      const auto* cb = static_cast<const _XVCallbacks*>(in);
      m_user = cb->user;
      m_notify = cb->notify;
      m_preHook = cb->preHook;
      m_postHook = cb->postHook;
      return 1;
    }
    case XVA_DESTROY:
      return m_host ? m_host->HostDestroy() : 0;
    case XVA_SETIMAGE:
      if (!in) return 0;
      SetImage(*static_cast<const _XVImageInfo*>(in), static_cast<int>(out));
      return 1;
    case XVA_GETIMAGE: {
      if (!in) return 0;
      auto* info = static_cast<_XVImageInfo*>(in);
      info->width = m_image.width;
      info->height = m_image.height;
      info->type = m_image.type;
      info->image = m_image.image;
      info->palette = m_image.palette;
      info->bounds = m_image.bounds;
      return 1;
    }
    case XVA_SETZOOM:
      SetZoom(static_cast<int>(out), nullptr, nullptr);
      return 1;
    case XVA_GETZOOM:
      return m_zoom;
    case XVA_SETSCROLLBARS:
      m_scrollBars = out ? 1 : 0;
      return 1;
    case XVA_GETSCROLLBARS:
      return m_scrollBars;
    case XVA_SETMODE:
      m_mode = static_cast<int>(out);
      return 1;
    case XVA_GETMODE:
      return m_mode;
    case XVA_SETZOOMSTEPS: {
      // The array comes from malloc and is the view's from now on.
      auto* steps = static_cast<int32_t*>(in);
      // A rejected call returns before the free, so the array then still belongs to the caller.
      if (!steps || out <= 0) return 0;
      // The values are copied into the vector first, because the array is released on the next
      // line.
      m_steps.assign(steps, steps + out);
      std::free(steps);
      return 1;
    }
    case XVA_GETZOOMSTEPCOUNT:
      return static_cast<int>(m_steps.size());
    case XVA_ZOOMIN:
      return StepIn(static_cast<const POINT*>(in), nullptr) ? 1 : 0;
    case XVA_ZOOMOUT:
      return StepOut(nullptr, nullptr) ? 1 : 0;
    case XVA_IMAGETOVIEWRECT:
      if (!in || !rectOut) return 0;
      *rectOut = ImageRectToClient(*static_cast<const RECT*>(in));
      return 1;
    case XVA_VIEWTOIMAGERECT:
      if (!in || !rectOut) return 0;
      *rectOut = ClientRectToImage(*static_cast<const RECT*>(in));
      return 1;
    case XVA_FIT:
      Fit();
      return 1;
    case XVA_CENTER:
      return Centre();
    case XVA_GETSCROLLPOS: {
      if (!in) return 0;
      auto* pair = static_cast<int32_t*>(in);
      // Bit 2 of the scroll need stands for the horizontal axis and bit 1 for the vertical. An
      // axis that does not scroll reports -1, so a caller can tell it from one scrolled to 0.
      pair[0] = (m_scrollNeed & 2) ? HPos() : -1;
      pair[1] = (m_scrollNeed & 1) ? VPos() : -1;
      return 1;
    }
    case XVA_SETSCROLLPOS: {
      if (!in) return 0;
      const auto* pair = static_cast<const int32_t*>(in);
      ScrollTo(pair[0], pair[1]);
      return 1;
    }
    case XVA_IMAGETOVIEWPOINT:
      if (!in || !pointOut) return 0;
      *pointOut = ImageToClient(*static_cast<const POINT*>(in));
      return 1;
    case XVA_VIEWTOIMAGEPOINT:
      if (!in || !pointOut) return 0;
      *pointOut = ClientToImage(*static_cast<const POINT*>(in), 0);
      return 1;
    case XVA_ISRENDERING:
      return 0;  // tiles are drawn within the paint that asks for them
    case XVA_CANCELRENDER:
      if (m_host) m_host->HostCancelTiles();
      return 1;
    case XVA_SETBORDER:
      m_border = out ? 1 : 0;
      return 1;
    case XVA_GETBORDER:
      return m_border;
    case XVA_SETBKCOLOR:
      m_bkColour = static_cast<COLORREF>(out);
      if (m_host) m_host->HostBackgroundChanged();
      return 1;
    case XVA_GETBKCOLOR:
      if (!in) return 0;
      *static_cast<COLORREF*>(in) = m_bkColour;  // the window answers -1 itself
      return 1;
    case XVA_GETDISPLAYRECT:
      if (!in) return 0;
      *static_cast<RECT*>(in) = m_display;
      return 1;
    case XVA_SETIMAGEEX:
      if (!in) return 0;
      return SetImageEx(*static_cast<const _XVImageInfoEx*>(in), static_cast<int>(out));
    case XVA_GETIMAGEEX: {
      if (!in) return 0;
      auto* info = static_cast<_XVImageInfoEx*>(in);
      info->width = m_image.width;
      info->height = m_image.height;
      info->type = m_image.type;
      info->image = m_image.image;
      info->mask = m_image.mask;
      info->pattern = m_image.pattern;
      info->palette = m_image.palette;
      info->patternX = m_patternX;
      info->patternY = m_patternY;
      return 1;
    }
    case XVA_SETMASKDISPLAY:
      // Without a tiled pattern the switch is refused and the old setting stays.
      if (!m_tiledPattern) return 0;
      m_maskDisplay = out ? 1 : 0;
      if (m_host) {
        // Queued tiles are dropped before the repaint is asked for, so none made under the old
        // setting is left waiting.
        m_host->HostCancelTiles();
        m_host->HostInvalidate(true);
      }
      return 1;
    case XVA_GETMASKDISPLAY:
      return m_maskDisplay;
    case XVA_SCROLL:
      // `in` serves only as a flag here: non-null means vertical. `out` is packed like the wParam
      // of WM_HSCROLL, so 0x00C80005 gives code 5 and thumb position 200.
      ScrollRequest(in != nullptr, static_cast<int>(out & 0xFF), static_cast<int>((out >> 16) & 0xFFFF));
      return 1;
    case XVA_GETZOOMEDSIZE: {
      if (!in) return 0;
      auto* pair = static_cast<int32_t*>(in);
      pair[0] = m_zoomedW;
      pair[1] = m_zoomedH;
      return 1;
    }
    case XVA_SETPLAINBK:
      m_plainBk = out ? 1 : 0;
      return 1;
    case XVA_SETSMOOTH:
      // This setting lives in Shared(), so it changes for all views of the process, and no repaint
      // is requested here.
      Shared().smooth = out ? 1 : 0;
      return 1;
    case XVA_GETSMOOTH:
      return Shared().smooth;
    case XVA_SETGAMMAPALETTE:
      Shared().gammaPalette = out ? 1 : 0;
      return 1;
    case XVA_GETGAMMAPALETTE:
      return Shared().gammaPalette;
    case XVA_SETCOLORTABLE:
      Shared().colourTable = reinterpret_cast<void*>(out);
      return 1;
    case XVA_GETCOLORTABLE:
      // A pointer does not fit the int result; the low half answers whether one is set.
      return static_cast<int>(reinterpret_cast<INT_PTR>(Shared().colourTable) != 0);
    case XVA_SETCORNERBOX:
      if (in) {
        // The view keeps its own copy, so the caller may drop its record after the call. The size
        // is overwritten and the last text byte zeroed, so later readers need not rely on the
        // caller for either.
        auto box = std::make_unique<_XVCornerBox>(*static_cast<const _XVCornerBox*>(in));
        box->size = sizeof(_XVCornerBox);
        box->text[sizeof box->text - 1] = 0;
        // All bits set means no colour was chosen. The default 0xFFFF00 is a COLORREF, with blue
        // in the high byte, so it shows as cyan.
        if (box->colour == 0xFFFFFFFFu) box->colour = 0xFFFF00;
        m_cornerBox = std::move(box);
      } else if (!m_cornerBox) {
        // A null record asks for a default box, zeroed apart from size and colour. A box that
        // already exists is kept as it is.
        m_cornerBox = std::make_unique<_XVCornerBox>();
        m_cornerBox->size = sizeof(_XVCornerBox);
        m_cornerBox->colour = 0xFFFF00;
      }
      return 1;
    case XVA_REMOVECORNERBOX:
      m_cornerBox.reset();
      // Right below left marks the rectangle as empty, the state that DrawBackground tests before
      // it draws the box.
      m_cornerRect = RECT{0, 0, -1, -1};
      return 1;
    case XVA_ENABLECACHE: {
      // The old state is kept so that only a change from off to on builds the cache; enabling it
      // twice does not create it again.
      const int was = m_cacheOn;
      m_cacheOn = out ? 1 : 0;
      EnableCache(m_cacheOn);
      if (m_cacheOn && !was) {
        // The first build creates the memories; later ones resize them.
        if (m_image.image) {
          // The cached area is in zoomed coordinates and as large as the display rectangle. With
          // an 800 x 600 display, a horizontal position of 300 and no vertical scrolling it
          // becomes 300, 0, 1100, 600.
          RECT area{(m_scrollNeed & 2) ? HPos() : 0, (m_scrollNeed & 1) ? VPos() : 0, 0, 0};
          area.right = area.left + (m_display.right - m_display.left);
          area.bottom = area.top + (m_display.bottom - m_display.top);
          // The callback takes a writable pointer, so it gets a copy and Create still receives the
          // area worked out above.
          RECT copy = area;
          if (cbResizeCacheMem(&copy))
            Create(m_image.image, m_image.type == 8192 ? 6 : 3, area, m_zoom,
                   m_image.type == 8192 ? 8192 : 2, m_image.palette, 0, 0);
        }
      }
      return 1;
    }
    case XVA_REBUILDCACHE:
      RefillCache();
      return 1;
    case XVA_GETCOLOR: {
      if (!in || !out || !m_cacheOn) return 0;
      // The caller gives a client point, but the lookup takes zoomed coordinates, so the point is
      // mapped first. With the cache switched off the command is refused.
      const POINT z = ClientToZoomed(*static_cast<const POINT*>(in));
      return GetColor(&z, reinterpret_cast<uint32_t*>(out));
    }
    case XVA_SETSOURCE: {
      if (!in) return 0;
      const auto* cb = static_cast<const _XVSourceCallbacks*>(in);
      m_user = cb->user;
      m_notify = cb->notify;
      m_preHook = cb->preHook;
      m_postHook = cb->postHook;
      m_source = cb->source;
      // No command in this switch clears the flag again. HasSource also wants a non-null
      // procedure, so a record without one does not count as a source.
      m_customSource = 1;
      return 1;
    }
    case XVA_OVERVIEW:
      if (!in) return 0;
      if (m_host) m_host->HostOverview(*static_cast<const POINT*>(in), false);
      return 1;
    case XVA_ZOOMINAT:
    case XVA_ZOOMOUTAT: {
      if (!in || !out) return 0;
      const auto* placement = reinterpret_cast<const int32_t*>(out);
      const int pct[2] = {placement[0], placement[1]};
      const auto* point = static_cast<const POINT*>(in);
      const bool ok = command == XVA_ZOOMINAT ? StepIn(point, pct) : StepOut(point, pct);
      return ok ? 1 : 0;
    }
    case XVA_REFRESHCACHE:
      RefreshCache();
      return 1;
    case XVA_HASCORNERBOX:
      return m_cornerBox ? 1 : 0;
    case XVA_SETRIGHTPAN:
      m_rightPan = out ? 1 : 0;
      return 1;
    default:
      return 0;
  }
}

}  // namespace xv
