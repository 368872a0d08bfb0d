// Names shared by views, view models and components: message and signal ids, visual-style keys,
// image frame names, option names, texts and the translated texts of the keyboard and the level
// meters. Each is one process-wide interned string, made during static initialisation (so not
// for use by other static initialisers).
#pragma once

#include "quorix/object/localized.h"
#include "quorix/strings.h"

namespace Tessaly {

// Messages and signals.
namespace Signals {
extern const Quorix::CString& kBeginEdit;            // "beginEdit"
extern const Quorix::CString& kEndEdit;              // "endEdit"
extern const Quorix::CString& kExtendMenu;           // "extendMenu"
extern const Quorix::CString& kUpdateMenu;           // "updateMenu"
extern const Quorix::CString& kRequestFocus;         // "requestFocus"
extern const Quorix::CString& kRangeChanged;         // "rangeChanged"
extern const Quorix::CString& kOriginalDestroyed;    // "originalDestroyed"
extern const Quorix::CString& kSizeChanged;          // "sizeChanged"
extern const Quorix::CString& kOnScrollBegin;        // "onScrollBegin"
extern const Quorix::CString& kOnScrollEnd;          // "onScrollEnd"
extern const Quorix::CString& kOnScrollUpdate;       // "onScrollUpdate"
extern const Quorix::CString& kRequestLayoutUpdate;  // "requestLayoutUpdate"
extern const Quorix::CString& kTabViewGetDataTarget; // "GUI.TabView.GetDataTarget"
extern const Quorix::CString& kTabViewReorder;       // "GUI.TabView.Reorder"
extern const Quorix::CString& kViewAttached;         // "viewAttached"
extern const Quorix::CString& kViewRemoved;          // "viewRemoved"
extern const Quorix::CString& kViewFocused;          // "viewFocused"
extern const Quorix::CString& kSelectionChanged;     // "selectionChanged"
extern const Quorix::CString& kSortColumnChanged;    // "sortColumnChanged"
extern const Quorix::CString& kColumnRectsChanged;   // "columnRectsChanged"
extern const Quorix::CString& kUpdateColumns;        // "updateColumns"
extern const Quorix::CString& kItemAdded;            // "itemAdded"
extern const Quorix::CString& kItemModified;         // "itemModified"
extern const Quorix::CString& kNewRootItem;          // "newRootItem"
extern const Quorix::CString& kItemDragDone;         // "itemDragDone"
extern const Quorix::CString& kCancelButtonHit;      // "cancelButtonHit"

// Sent by the pitch scale, answered by the keyboard view.
extern const Quorix::CString& kKeyStateChanged;     // "keyStateChanged"
extern const Quorix::CString& kPitchInfoChanged;    // "pitchInfoChanged"
extern const Quorix::CString& kKeySelectionChanged; // "keySelectionChanged"
extern const Quorix::CString& kKeyPressed;          // "KeyPressed"
extern const Quorix::CString& kKeyReleased;         // "KeyReleased"
extern const Quorix::CString& kSelectPitch;         // "SelectPitch"
extern const Quorix::CString& kCanSelectPitch;      // "CanSelectPitch"
}  // namespace Signals

// Keys of visual styles.
namespace StyleKeys {
extern const Quorix::CString& kForeColor;    // "forecolor", colour
extern const Quorix::CString& kBackColor;    // "backcolor", colour
extern const Quorix::CString& kTextColor;    // "textcolor", colour
extern const Quorix::CString& kStrokeWidth;  // "strokewidth", metric
extern const Quorix::CString& kTextFont;     // "textfont", font
extern const Quorix::CString& kTextAlign;    // "textalign", alignment
extern const Quorix::CString& kBackground;   // "background", image
}  // namespace StyleKeys

// Frame names of images.
namespace FrameNames {
extern const Quorix::CString& kNormal;     // "normal"
extern const Quorix::CString& kPressed;    // "pressed"
extern const Quorix::CString& kMouseOver;  // "mouseover"
extern const Quorix::CString& kNormalOn;   // "normalOn"
}  // namespace FrameNames

// Presentation name of tree-shaped menus.
extern const Quorix::CString& kTreeMenu;  // "TreeMenu"

// The colour-scheme option: the prefix of scheme names and the option's parameters.
namespace ColorSchemeNames {
extern const Quorix::CString& kPrefix;               // "GUI.ColorSchemes."
extern const Quorix::CString& kHueLevel;             // "hueLevel"
extern const Quorix::CString& kSaturationLevel;      // "saturationLevel"
extern const Quorix::CString& kLuminanceLevel;       // "luminanceLevel"
extern const Quorix::CString& kContrastLevel;        // "contrastLevel"
extern const Quorix::CString& kColorInversion;       // "colorInversion"
extern const Quorix::CString& kMainSchemeDependent;  // "mainSchemeDependent"
}  // namespace ColorSchemeNames

// Texts.
namespace Texts {
extern const Quorix::String& kEmptyValue;    // "-": an empty value
extern const Quorix::String& kDialogSuffix;  // "...": titles of entries that open a dialog
extern const Quorix::String& kLineFeed;      // one line feed: between joined translated texts
extern const Quorix::String& kTheme;         // "theme": an icon location kind
}  // namespace Texts

// Translated texts.
namespace PitchScaleTexts {  // scope "PitchScale"
extern Quorix::LocalizedString kSelectNotesOfPitch;  // "Select notes of this Pitch"
}
namespace LevelMeterTexts {  // scope "LevelMeterDisplay"
extern Quorix::LocalizedString kPeakHold;          // "Peak Hold: %(1:1) dB"
extern Quorix::LocalizedString kPeakHoldStereo;    // "Peak Hold L: %(1:1) dB - R: %(2:1) dB"
extern Quorix::LocalizedString kShortTermMomentary; // "Short-Term | Momentary"
extern Quorix::LocalizedString kIntegratedLUFS;    // "Integrated: %(1:1) LUFS"
extern Quorix::LocalizedString kIntegratedLU;      // "Integrated: %(1:1) LU"
extern Quorix::LocalizedString kLoudnessRange;     // "Loudness Range: %(1:1) LU"
}  // namespace LevelMeterTexts
namespace ScaleTexts {  // scope "Scale": the scale view's help lines
extern Quorix::LocalizedString kMove;      // "Move"
extern Quorix::LocalizedString kZoom;      // "Zoom"
extern Quorix::LocalizedString kMoveZoom;  // "Move, Zoom"
}  // namespace ScaleTexts

}  // namespace Tessaly
