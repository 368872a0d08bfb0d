// The registry of form element classes and the built-in views of Label and ImageView.
#pragma once

#include "quorix/autoptr.h"
#include "quorix/gui/skin.h"

#include <string>

namespace Quorix::Gui {

// The class registered under the tag, one reference; null when none is.
AutoPtr<ISkinElementClass> findSkinElementClass(const std::string& className);

// A view that draws its title (Label) or an image (ImageView) before its children.
AutoPtr<IView> createLabelView(const Rect& bounds, int32 alignment);
AutoPtr<IView> createImageView(const Rect& bounds, IImage* image);

}  // namespace Quorix::Gui
