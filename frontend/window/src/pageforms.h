// The forms of the window's pages in the built-in skin, laid out at a page's size.
#pragma once

#include "quorix/gui/layout.h"
#include "tessaly/window/pageviews.h"

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace Quorix {

// The built-in skin the pages are drawn from, opened once and kept while the program runs
// (a theme released would leave the library without its current skin); null until the
// program's resources are there. No reference for the caller.
ITheme* pageSkin();

// The skin's style of the lyrics displays for the scheme (fonts, colours and spacing of the
// words); null without the skin. No reference for the caller.
IVisualStyle* lyricsDisplayStyle(bool dark);

// The layout of the skin's form of that name at the page's size, with each named node of shown
// taken in (true) or left out (false); null when the skin has no such form. Laid out anew only
// when the size or what is shown changed.
const SkinLayout* layPageForm(const char* formName, const Rect& page,
                              std::initializer_list<std::pair<const char*, bool>> shown = {});

// The host page's form for the page's shape (upright or sideways), its strips row holding
// kMaxPageStrips strips of the form "Window/Strip" named "strip 1", "strip 2", ...
constexpr int32 kMaxPageStrips = 64;
const char* hostPageForm(const Rect& page);

// The parts of the host page built last, set by the page when it builds and back to the
// defaults when that page goes (owner: the page that set them). What is not there takes no room.
void setHostPageParts(const HostPageParts& parts, const void* owner);
void releaseHostPageParts(const void* owner);
const HostPageParts& currentHostPageParts();
// The host page's form for the page's shape laid out at the page's size with those parts: the
// one layout every frame of the host page comes from. Null without the skin.
const SkinLayout* layHostPage(const Rect& page, const HostPageParts& parts);
// The frame of the named node of the host page's form for the page's shape (the current parts,
// or those given).
Rect hostPageFrame(const Rect& page, std::string_view name);
Rect hostPageFrame(const Rect& page, std::string_view name, const HostPageParts& parts);

// The title of the named element of the form ("title"), or fallback when it has none.
std::string pageFormTitle(const char* formName, std::string_view name, const char* fallback);

// The frame of the named node in the page's coordinates; empty when it is not shown.
Rect pageFormFrame(const char* formName, const Rect& page, std::string_view name,
                   std::initializer_list<std::pair<const char*, bool>> shown = {});

}  // namespace Quorix
