// Following the host's focus: DAWFocusChannel (the mixer's child "focus") makes the mixer's
// channel inspector inspect the channel at the host's "path"; DAWSurfaceFocusComponent (the
// root's child "surface") makes the inspected channel's slot inspector show the device at the
// host's "focusComponentPath", and its toggles "nextPreset", "prevPreset", "nextDevice" and
// "prevDevice" step through presets and devices in the host.
//
// A hardware path names a hardware input ("hardwaremixer/input/ch1"); a component path lies
// below it when it is that path or continues it after a "/" (".../ch12" is not below ".../ch1").
#pragma once

#include "tessaly/daw/mixer/deviceslots.h"

namespace Tessaly {

// Whether path is base or lies below it ("base/..."); false for an empty base.
bool isPathBelow(const String& path, const String& base);

// Whether the GUI reports the window of that name open.
bool isWindowOpen(const CString& name);

class DAWFocusChannel : public RemoteComponent {
public:
    DECLARE_CLASS(DAWFocusChannel, RemoteComponent)

    static constexpr int32 kPathTag = 0;

    explicit DAWFocusChannel(const String& name = String());
    DAWFocusChannel(const DAWFocusChannel& other);

    ChannelInspector* getInspector() const { return inspector; }
    void setInspector(ChannelInspector* channelInspector) { inspector = channelInspector; }

    tresult initialize(IUnknown* context) override;
    // IObserver: "changed" of "path" makes the inspector inspect that channel (or none).
    void notify(ISubject* subject, const IMessage& message) override;

protected:
    ChannelInspector* inspector = nullptr;  // the mixer's child, not counted
};

class DAWSurfaceFocusComponent : public RemoteComponent {
public:
    DECLARE_CLASS(DAWSurfaceFocusComponent, RemoteComponent)

    static constexpr int32 kFocusAutomationModeTag = 3;
    static constexpr int32 kFocusPathTag = 6;
    static constexpr int32 kFocusEditorTag = 8;
    static constexpr int32 kNextPresetTag = int32(fourCC("nPrs"));
    static constexpr int32 kPrevPresetTag = int32(fourCC("pPrs"));
    static constexpr int32 kNextDeviceTag = int32(fourCC("nDev"));
    static constexpr int32 kPrevDeviceTag = int32(fourCC("pDev"));
    static constexpr char kChannelEditorWindow[] = "ChannelEditor";
    static constexpr char kOverviewEditor[] = "Overview";

    explicit DAWSurfaceFocusComponent(const String& name = String());
    DAWSurfaceFocusComponent(const DAWSurfaceFocusComponent& other);

    // The node at "focusComponentPath" from the root, or null; the path's text to pathOut.
    IObjectNode* getFocusNode(String* pathOut = nullptr) const;
    // Follows the host's focused component (see the top of this file).
    void updateFocus();

    tresult initialize(IUnknown* context) override;
    // IParamObserver: the four step toggles send their host commands.
    bool paramChanged(IParameter* parameter) override;
    // IObserver: "changed" of the focus path or editor, and of "focusAutomationMode".
    void notify(ISubject* subject, const IMessage& message) override;

protected:
    IParameter* focusPathParam = nullptr;  // the own "focusComponentPath"
};

}  // namespace Tessaly
