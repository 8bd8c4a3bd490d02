#include "platform/ui/TextLayouts.h"

#include <unordered_map>
#include <utility>

#include <gtk/gtk.h>
#include <pango/pangocairo.h>

#include <wx/fontutil.h>
#include <wx/graphics.h>

namespace platform::ui {

namespace {

struct KeptLayout {
  PangoLayout* layout = nullptr;
  wxSize size;
};

using KeptLayouts = std::unordered_map<std::string, KeptLayout>;

void ReleaseLayouts(KeptLayouts& map) {
  for (auto& [text, kept] : map) g_object_unref(kept.layout);
  map.clear();
}

// The Cairo context a device context draws through, null when none.
cairo_t* CairoOfDc(const wxDC& dc) {
  wxGraphicsContext* gc = dc.GetGraphicsContext();
  return gc ? static_cast<cairo_t*>(gc->GetNativeContext()) : nullptr;
}

// The toolkit's Cairo drawing scales fonts by the desktop's font resolution
// against 96 dpi (its text then matches the widgets' own); so do the kept
// layouts.
float DesktopFontScale() {
  GdkScreen* screen = gdk_screen_get_default();
  return screen ? static_cast<float>(gdk_screen_get_resolution(screen) / 96.0) : 1.0f;
}

}  // namespace

struct CTextLayouts::State {
  size_t capacity;
  // Layouts used since the last turn, and the ones from the turn before:
  // when `now` is full, `before` goes and `now` takes its place.
  KeptLayouts now;
  KeptLayouts before;
  PangoContext* context = nullptr;
  // What the context was last set up from: a target's font options, the
  // drawing context's own and its transformation.
  cairo_font_options_t* targetOptions = cairo_font_options_create();
  cairo_font_options_t* ownOptions = cairo_font_options_create();
  cairo_matrix_t matrix{};
  wxFont font;
  float scale = 1.0f;
  wxFont drawn;  // `font` scaled as drawn

  ~State() {
    ReleaseLayouts(now);
    ReleaseLayouts(before);
    if (context) g_object_unref(context);
    cairo_font_options_destroy(targetOptions);
    cairo_font_options_destroy(ownOptions);
  }

  // Sets the Pango context up for `cr` when it differs from the last one.
  // Pango counts every update as a change (even with nothing new), and a
  // change makes each layout lay its text out again at its next use.
  void Follow(cairo_t* cr) {
    cairo_font_options_t* target = cairo_font_options_create();
    cairo_font_options_t* own = cairo_font_options_create();
    cairo_surface_get_font_options(cairo_get_target(cr), target);
    cairo_get_font_options(cr, own);
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    // Only the linear part counts (Pango ignores where the origin is).
    m.x0 = m.y0 = 0;
    if (!context) {
      context = pango_cairo_create_context(cr);
    } else if (!cairo_font_options_equal(target, targetOptions) || !cairo_font_options_equal(own, ownOptions) ||
               m.xx != matrix.xx || m.yx != matrix.yx || m.xy != matrix.xy || m.yy != matrix.yy) {
      pango_cairo_update_context(cr, context);
    }
    std::swap(target, targetOptions);
    std::swap(own, ownOptions);
    matrix = m;
    cairo_font_options_destroy(target);
    cairo_font_options_destroy(own);
  }

  // Ready to lay out for `cr` in the context's font; false when the font
  // is not usable.
  bool Prepare(cairo_t* cr, const wxFont& dcFont) {
    if (!dcFont.IsOk()) return false;
    const float s = DesktopFontScale();
    if (!font.IsOk() || s != scale || dcFont != font) {
      ReleaseLayouts(now);
      ReleaseLayouts(before);
      font = dcFont;
      scale = s;
      drawn = scale == 1.0f ? font : font.Scaled(scale);
    }
    // Layouts see a change of the target's font options or transformation
    // (the context's serial moves) and lay out again by themselves.
    Follow(cr);
    return true;
  }

  const KeptLayout& Find(std::string_view text) {
    const std::string key(text);
    if (auto it = now.find(key); it != now.end()) return it->second;
    KeptLayout kept;
    if (auto old = before.find(key); old != before.end()) {
      kept = old->second;
      before.erase(old);
    } else {
      kept.layout = pango_layout_new(context);
      pango_layout_set_font_description(kept.layout, drawn.GetNativeFontInfo()->description);
      pango_layout_set_text(kept.layout, key.data(), static_cast<int>(key.size()));
      drawn.GTKSetPangoAttrs(kept.layout);
    }
    if (now.size() >= capacity / 2) {
      ReleaseLayouts(before);
      std::swap(now, before);
    }
    return now.emplace(key, kept).first->second;
  }
};

CTextLayouts::CTextLayouts(size_t capacity) : state_(std::make_unique<State>()) {
  state_->capacity = std::max<size_t>(capacity, 2);
}

CTextLayouts::~CTextLayouts() = default;

void CTextLayouts::Clear() {
  ReleaseLayouts(state_->now);
  ReleaseLayouts(state_->before);
}

wxSize CTextLayouts::Extent(wxDC& dc, std::string_view text) {
  cairo_t* cr = CairoOfDc(dc);
  if (!cr || text.empty() || !state_->Prepare(cr, dc.GetFont()))
    return dc.GetTextExtent(wxString::FromUTF8(text.data(), text.size()));
  int w = 0, h = 0;
  pango_layout_get_pixel_size(state_->Find(text).layout, &w, &h);
  return {w, h};
}

void CTextLayouts::Draw(wxDC& dc, std::string_view text, int x, int y, const wxColour& colour) {
  if (text.empty()) return;
  cairo_t* cr = CairoOfDc(dc);
  if (!cr || dc.GetBackgroundMode() != wxBRUSHSTYLE_TRANSPARENT || dc.GetLogicalFunction() != wxCOPY ||
      !state_->Prepare(cr, dc.GetFont())) {
    dc.SetTextForeground(colour);
    dc.DrawText(wxString::FromUTF8(text.data(), text.size()), x, y);
    return;
  }
  PangoLayout* layout = state_->Find(text).layout;
  cairo_save(cr);
  cairo_set_source_rgba(cr, colour.Red() / 255.0, colour.Green() / 255.0, colour.Blue() / 255.0,
                        colour.Alpha() / 255.0);
  cairo_move_to(cr, x, y);
  pango_cairo_show_layout(cr, layout);
  cairo_new_path(cr);
  cairo_restore(cr);
}

}  // namespace platform::ui
