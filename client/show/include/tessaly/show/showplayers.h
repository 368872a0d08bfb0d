// The show's players and global macro controls, as the host publishes them under "show":
// "players" (DAWShowPlayerList, "count" of up to 32 "player<i>", each a DAWShowPlayer with
// "id", "type", "color" and "patchList") and "macrocontrols" (DAWGlobalMacroControls with
// "float-<i>" and "bool-<i>", each a DAWMacroControl with "pilot", "text", "title", "color").
//
// The player list signals "propertyChanged" when "count" changes, a player when its patch list
// changes; a macro control's "pilot" is announced again when only its "text" changes.
#pragma once

#include "quorix/client/remotecomponent.h"

namespace Tessaly {

using namespace Quorix;

// A remote component that answers one integer property with one of its parameters and
// signals "propertyChanged" when that parameter changes.
class CompundRemoteComponent : public RemoteComponent {
public:
    DECLARE_CLASS_ABSTRACT(CompundRemoteComponent, RemoteComponent)
    Object* clone() const override { return new CompundRemoteComponent(*this); }

    CompundRemoteComponent(const CString& propertyName = CString(), int32 paramTag = 0);

    tresult initialize(IUnknown* context) override;
    bool getProperty(Variant& value, const CString& name) override;
    void notify(ISubject* subject, const IMessage& message) override;

protected:
    IParameter* param = nullptr;  // of the own parameter list
    MutableCString propertyName;
    int32 paramTag = 0;
};

class DAWShowPlayerList : public CompundRemoteComponent {
public:
    DECLARE_CLASS(DAWShowPlayerList, CompundRemoteComponent)

    DAWShowPlayerList() : CompundRemoteComponent(CString(), 0) {}

    // The number of players the host announces ("count").
    int32 countPlayers() const;
};

// A patch name as a player shows it: for a player of "type" 3 the text is cut at the last
// title separator (" \u2192 " tried first, then " - "); other players keep it whole.
void trimPatchName(Component* player, String& text);

class DAWShowPlayer : public RemoteComponent {
public:
    DECLARE_CLASS(DAWShowPlayer, RemoteComponent)

    static constexpr int32 kIdTag = 0;
    static constexpr int32 kTypeTag = 1;
    static constexpr int32 kColorTag = 2;
    static constexpr int32 kPatchListTag = 3;

    DAWShowPlayer();
    DAWShowPlayer(const DAWShowPlayer& other);

    // The player's current patch as text, and the patches it offers.
    String getCurrentPatch();
    int32 countPatches();

    tresult initialize(IUnknown* context) override;
    tresult terminate() override;
    // The alias of "patchList" made by initialize (null before); views bind to it. Its text is
    // the current patch trimmed for the player (trimPatchName).
    IParameter* getPatchListAlias() const { return patchListAlias; }
    // "patchList" answers the alias once initialize made it, so bindings by name reach it;
    // look-ups by tag or by path (and by name before initialize) find the host's parameter.
    IParameter* findParameter(const CString& name) override;
    void notify(ISubject* subject, const IMessage& message) override;

private:
    IParameter* patchListAlias = nullptr;  // of the parameter list
};

class DAWMacroControl : public RemoteComponent {
public:
    DECLARE_CLASS(DAWMacroControl, RemoteComponent)

    static constexpr int32 kPilotTag = 0;
    static constexpr int32 kTextTag = 1;
    static constexpr int32 kTitleTag = 2;
    static constexpr int32 kColorTag = 3;

    DAWMacroControl() = default;

    tresult initialize(IUnknown* context) override;
    IUnknown* getObject(const CString& name, const UID& iid) override;
    void notify(ISubject* subject, const IMessage& message) override;
};

class DAWGlobalMacroControls : public RemoteComponent {
public:
    DECLARE_CLASS(DAWGlobalMacroControls, RemoteComponent)

    DAWGlobalMacroControls() = default;

    int32 countControls(const String& prefix) const;
    DAWMacroControl* getControl(int32 index) const;

    // "floatCount", "boolCount", "maxCount".
    bool getProperty(Variant& value, const CString& name) override;
};

}  // namespace Tessaly
