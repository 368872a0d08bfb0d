// LyricsDisplaySetup: the settings of a lyrics display as parameters that forms bind by name:
// "editMode", "showRuler", "showInputField", "inputMethodContent" (an input channel: each text
// written into it is signalled once as "textInput" and cleared), "displayCentered",
// "quartersAhead", "displayFontSize" (10 .. 60) and "gridlist" (the ruler's grid). Changes of
// the display's look signal "displayStyleChanged", of the grid "rhythmicGridChanged". Handles
// the command "Lyrics" / "Toggle Edit Mode" (argument "State").
#pragma once

#include "quorix/component/component.h"

namespace Tessaly {

using namespace Quorix;

class LyricsDisplaySetup : public Component {
public:
    DECLARE_CLASS(LyricsDisplaySetup, Component)

    enum Tags : int32 {
        kDisplayCentered = 100,
        kDisplayFontSize = 101,
        kEditMode = 102,
        kGridList = 103,
        kQuartersAhead = 104,
        kShowRuler = 105,
        kShowInputField = 106,
        kInputMethodContent = 107,
    };
    enum GridMode : int32 { kDivision = 0, kBars = 1, kNoteEvents = 2 };
    static constexpr float kMinFontSize = 10.0f;
    static constexpr float kMaxFontSize = 60.0f;

    struct CommandRecord {
        const char* category;
        const char* name;
        bool (LyricsDisplaySetup::*handler)(const CommandMsg& message);
        const char* argument;
    };
    static const CommandRecord commands[];

    explicit LyricsDisplaySetup(const String& name = String());

    bool isEditMode() const;
    // Without notification: no "displayStyleChanged".
    void setEditMode(bool on);
    bool isShowRuler() const;
    bool isDisplayCentered() const;
    float getDisplayFontSize() const;
    // Bounded to 10 .. 60; signals "displayStyleChanged".
    void setDisplayFontSize(float size);
    double getQuartersAhead() const;
    int32 getGridMode() const;
    // The grid in quarter notes; 1.0 for bars and note events.
    double getGridPeriod() const;

    IParameter* getParam(int32 tag) const;

    bool paramChanged(IParameter* param) override;
    bool checkCommandCategory(const CommandMsg& message) override;
    bool interpretCommand(const CommandMsg& message) override;

private:
    bool onToggleEditMode(const CommandMsg& message);
    double selectedGridValue(bool& valid) const;
};

}  // namespace Tessaly
