// The shared GUI names, interned at static initialisation.
#include "tessaly/views/control/guiconstants.h"

#include "quorix/quorixtext.h"

namespace Tessaly {


namespace Signals {
// Binds names and short texts that several controls share to constants, so that code refers to one
// object instead of retyping a literal. The plain names are references to what GetConstantCString
// and GetConstantString return, grouped by use in nested namespaces. The texts for the user are
// LocalizedString objects instead, defined inside named translation scopes. All of them are set up
// during static initialisation, whose order across source files C++ leaves open, so another file's
// static initialisers must not read them; use from functions that run later is fine.
const Quorix::CString& kBeginEdit = GetConstantCString("beginEdit");
const Quorix::CString& kEndEdit = GetConstantCString("endEdit");
const Quorix::CString& kExtendMenu = GetConstantCString("extendMenu");
const Quorix::CString& kUpdateMenu = GetConstantCString("updateMenu");
const Quorix::CString& kRequestFocus = GetConstantCString("requestFocus");
const Quorix::CString& kRangeChanged = GetConstantCString("rangeChanged");
const Quorix::CString& kOriginalDestroyed = GetConstantCString("originalDestroyed");
const Quorix::CString& kSizeChanged = GetConstantCString("sizeChanged");
const Quorix::CString& kOnScrollBegin = GetConstantCString("onScrollBegin");
const Quorix::CString& kOnScrollEnd = GetConstantCString("onScrollEnd");
const Quorix::CString& kOnScrollUpdate = GetConstantCString("onScrollUpdate");
const Quorix::CString& kRequestLayoutUpdate = GetConstantCString("requestLayoutUpdate");
// Dotted names with a common prefix, unlike the bare names around them.
const Quorix::CString& kTabViewGetDataTarget = GetConstantCString("GUI.TabView.GetDataTarget");
const Quorix::CString& kTabViewReorder = GetConstantCString("GUI.TabView.Reorder");
const Quorix::CString& kViewAttached = GetConstantCString("viewAttached");
const Quorix::CString& kViewRemoved = GetConstantCString("viewRemoved");
const Quorix::CString& kViewFocused = GetConstantCString("viewFocused");
const Quorix::CString& kSelectionChanged = GetConstantCString("selectionChanged");
const Quorix::CString& kSortColumnChanged = GetConstantCString("sortColumnChanged");
const Quorix::CString& kColumnRectsChanged = GetConstantCString("columnRectsChanged");
const Quorix::CString& kUpdateColumns = GetConstantCString("updateColumns");
const Quorix::CString& kItemAdded = GetConstantCString("itemAdded");
const Quorix::CString& kItemModified = GetConstantCString("itemModified");
const Quorix::CString& kNewRootItem = GetConstantCString("newRootItem");
const Quorix::CString& kItemDragDone = GetConstantCString("itemDragDone");
const Quorix::CString& kCancelButtonHit = GetConstantCString("cancelButtonHit");

const Quorix::CString& kKeyStateChanged = GetConstantCString("keyStateChanged");
const Quorix::CString& kPitchInfoChanged = GetConstantCString("pitchInfoChanged");
const Quorix::CString& kKeySelectionChanged = GetConstantCString("keySelectionChanged");
// Capitalised, while kKeyStateChanged above starts in lower case; going through the constant
// avoids mixing up the two spellings.
const Quorix::CString& kKeyPressed = GetConstantCString("KeyPressed");
const Quorix::CString& kKeyReleased = GetConstantCString("KeyReleased");
const Quorix::CString& kSelectPitch = GetConstantCString("SelectPitch");
const Quorix::CString& kCanSelectPitch = GetConstantCString("CanSelectPitch");
}  // namespace Signals

namespace StyleKeys {
// Used with getForeColor(), which falls back to black; kTextColor does the same in getTextColor(),
// and kBackColor falls back to white.
const Quorix::CString& kForeColor = GetConstantCString("forecolor");
const Quorix::CString& kBackColor = GetConstantCString("backcolor");
const Quorix::CString& kTextColor = GetConstantCString("textcolor");
const Quorix::CString& kStrokeWidth = GetConstantCString("strokewidth");
// The sprite builder reads its font under this key and its image under kBackground.
const Quorix::CString& kTextFont = GetConstantCString("textfont");
const Quorix::CString& kTextAlign = GetConstantCString("textalign");
const Quorix::CString& kBackground = GetConstantCString("background");
}  // namespace StyleKeys

namespace FrameNames {
const Quorix::CString& kNormal = GetConstantCString("normal");
const Quorix::CString& kPressed = GetConstantCString("pressed");
const Quorix::CString& kMouseOver = GetConstantCString("mouseover");
// The one frame name here with a capital inside; "mouseover" is written without one.
const Quorix::CString& kNormalOn = GetConstantCString("normalOn");
}  // namespace FrameNames

// Sits directly in Tessaly, not in one of the nested groups.
const Quorix::CString& kTreeMenu = GetConstantCString("TreeMenu");

namespace ColorSchemeNames {
// Ends in a dot, so a name can be appended as it is.
const Quorix::CString& kPrefix = GetConstantCString("GUI.ColorSchemes.");
const Quorix::CString& kHueLevel = GetConstantCString("hueLevel");
const Quorix::CString& kSaturationLevel = GetConstantCString("saturationLevel");
const Quorix::CString& kLuminanceLevel = GetConstantCString("luminanceLevel");
const Quorix::CString& kContrastLevel = GetConstantCString("contrastLevel");
const Quorix::CString& kColorInversion = GetConstantCString("colorInversion");
const Quorix::CString& kMainSchemeDependent = GetConstantCString("mainSchemeDependent");
}  // namespace ColorSchemeNames

namespace Texts {
const Quorix::String& kEmptyValue = GetConstantString("-");
// SpriteBuilder::addText() builds its own "..." and does not follow a change made here.
const Quorix::String& kDialogSuffix = GetConstantString("...");
const Quorix::String& kLineFeed = GetConstantString("\n");
const Quorix::String& kTheme = GetConstantString("theme");
}  // namespace Texts

BEGIN_TRANSLATION_SCOPE("PitchScale")
namespace PitchScaleTexts {
// Has to stay between the two scope macros to belong to "PitchScale".
Quorix::LocalizedString kSelectNotesOfPitch("Select notes of this Pitch");
}
END_TRANSLATION_SCOPE

BEGIN_TRANSLATION_SCOPE("LevelMeterDisplay")
namespace LevelMeterTexts {
Quorix::LocalizedString kPeakHold("Peak Hold: %(1:1) dB");
// The placeholders differ in the number before the colon, 1 for left and 2 for right; a reworded
// text has to keep both.
Quorix::LocalizedString kPeakHoldStereo("Peak Hold L: %(1:1) dB - R: %(2:1) dB");
Quorix::LocalizedString kShortTermMomentary("Short-Term | Momentary");
// LUFS is the absolute loudness unit and LU the relative one, so the same reading needs two texts.
// The loudness range below is a difference and thus has LU alone.
Quorix::LocalizedString kIntegratedLUFS("Integrated: %(1:1) LUFS");
Quorix::LocalizedString kIntegratedLU("Integrated: %(1:1) LU");
Quorix::LocalizedString kLoudnessRange("Loudness Range: %(1:1) LU");
}  // namespace LevelMeterTexts
END_TRANSLATION_SCOPE

BEGIN_TRANSLATION_SCOPE("Scale")
namespace ScaleTexts {
Quorix::LocalizedString kMove("Move");
Quorix::LocalizedString kZoom("Zoom");
// A text of its own rather than kMove and kZoom joined in code, so the combination can be
// translated as a whole.
Quorix::LocalizedString kMoveZoom("Move, Zoom");
}  // namespace ScaleTexts
END_TRANSLATION_SCOPE

}  // namespace Tessaly
