// The show of a host whose document is a show: DAWShowComponent mirrors the host's "show"
// (made by the component model's show template) and holds the local set list "setlist", built
// from the song data of the client's arrangement (DAWDataModel): one DAWSetListItemComponent per
// set-list record and, for the current item, the sections inside it (DAWSectionList, reached as
// "SectionList" of the show transport, children "Section0", "Section1", ...).
//
// The set list follows the model's "setListChanged" and "sectionsChanged" and the show
// transport's "currentItemChanged", "currentSectionChanged" and "jumpTargetChanged". The model
// bounds the items (DAWDataModel::kMaxSetListItems); the current item shows at most
// DAWSectionList::kMaxSectionsPerItem sections.
//
// Commands go to the host of this tree only, as "InvokeCommand": pushing an item's "locate"
// sends "Show"/"Select Setlist Item" {"Number": position + 1}; a section's "locate" sends
// "Arranger"/"Goto Section" {"Number": index + 1, "Play": 1, "Immediately": 1 when at once}.
// selectItem and selectSection refuse a number outside the list and send nothing.
//
// Pointers to what the components find in the host's tree (the transport, the set list) are
// cleared when the target is terminated or destroyed, so a resync that replaces "show" leaves
// none behind.
#pragma once

#include "quorix/client/remotecomponent.h"
#include "quorix/error.h"
#include "tessaly/show/dawdatamodel.h"

namespace Tessaly {

class DAWShowTransport;
class DAWSectionList;

namespace ShowSignals {
inline constexpr const char* kCurrentItemChanged = "currentItemChanged";
inline constexpr const char* kCurrentSectionChanged = "currentSectionChanged";
inline constexpr const char* kJumpTargetChanged = "jumpTargetChanged";
}  // namespace ShowSignals

namespace ShowCommands {
inline constexpr char kShowCategory[] = "Show";
inline constexpr char kSelectItem[] = "Select Setlist Item";
inline constexpr char kArrangerCategory[] = "Arranger";
inline constexpr char kGotoSection[] = "Goto Section";
}  // namespace ShowCommands

// Playback modes of set-list records and sections.
namespace PlaybackMode {
constexpr int32 kContinue = 0;
constexpr int32 kStop = 1;
constexpr int32 kLoop = 2;
constexpr int32 kLoopContinue = 3;
constexpr int32 kSkip = 4;
}  // namespace PlaybackMode

// Sends a host command of this component's tree as "InvokeCommand"; false with the reason
// when the tree has no client root or the message cannot go.
bool sendShowCommand(ObjectNode& from, const char* category, const char* name, IUnknown* arguments,
                     Error* error);

class DAWSetListItemComponent : public Component {
public:
    DECLARE_CLASS(DAWSetListItemComponent, Component)

    static constexpr int32 kTitleTag = 100;
    static constexpr int32 kEnabledTag = 0;
    static constexpr int32 kPlaybackModeTag = 101;
    static constexpr int32 kColorTag = 102;
    static constexpr int32 kIsCurrentTag = 103;
    static constexpr int32 kLocateTag = 106;

    DAWSetListItemComponent();
    DAWSetListItemComponent(const DAWSetListItemComponent& other);
    ~DAWSetListItemComponent() override;

    double start = 0.;
    double end = 0.;

    bool isCurrent() const;
    // The position among the parent's children, -1 without a parent.
    int32 getPosition() const;
    // Asks the host to go to this item; false with the reason when nothing was sent.
    bool select(Error* error = nullptr);

    // IParamObserver: "locate" selects the item.
    bool paramChanged(IParameter* parameter) override;
};

class DAWSection : public Component {
public:
    DECLARE_CLASS(DAWSection, Component)

    static constexpr int32 kTitleTag = 100;
    static constexpr int32 kPlaybackModeTag = 101;
    static constexpr int32 kColorTag = 102;
    static constexpr int32 kIsCurrentTag = 103;
    static constexpr int32 kIsJumpTargetTag = 104;
    static constexpr int32 kIsNextTag = 105;
    static constexpr int32 kRepeatCountTag = 107;

    DAWSection(const String& title = String(), int32 index = -1, int32 playbackMode = 0, int32 repeatCount = 0);
    DAWSection(const DAWSection& other);

    double start = 0.;
    double end = 0.;
    int32 index = -1;

    void rename(const String& name) { setName(name); }
    // The value of the selected "playbackMode" entry (0 to 4).
    int32 getPlaybackMode() const;
    bool isFlagSet(int32 tag) const;
    // Asks the host to jump here; false with the reason when nothing was sent.
    bool gotoSection(bool immediately, Error* error = nullptr);

    // IObject: "locate" (optional number: not 0 jumps at once).
    bool invokeMethod(Variant& result, const IMessage& message) override;
    // IObjectNode: "TransportHandler" is the show transport.
    IObjectNode* findChild(const String& name) const override;
};

class DAWSectionList : public Component {
public:
    DECLARE_CLASS(DAWSectionList, Component)

    // A set-list item (a song) shows no more sections than this; the first ones are kept.
    static constexpr int32 kMaxSectionsPerItem = 512;

    DAWSectionList();
    DAWSectionList(const DAWSectionList& other);

    DAWShowTransport* getTransport() const { return transport; }
    void setTransport(DAWShowTransport* value) { transport = value; }
    // The set list that owns this list (it is no child of it): commands go to the host of
    // the set list's tree.
    ObjectNode* getOwner() const { return owner; }
    void setOwner(ObjectNode* value) { owner = value; }

    DAWSection* getSection(int32 index) const;
    void updateSections(const DAWDataModel* model, const DAWSetListItemComponent* item);
    void setCurrentSection(int32 index);
    void updateJumpTarget();
    void updateNextSection();
    // The section that plays after the current one when nothing else decides; never one in
    // skip mode.
    DAWSection* findNextSection() const;

private:
    DAWShowTransport* transport = nullptr;  // the set list's, set and cleared with it
    ObjectNode* owner = nullptr;            // the owning set list

    void setFlags(int32 tag, int32 index);
};

class DAWSetListComponent : public Component {
public:
    DECLARE_CLASS(DAWSetListComponent, Component)

    DAWSetListComponent();
    DAWSetListComponent(const DAWSetListComponent& other);
    ~DAWSetListComponent() override;

    void setDataModel(DAWDataModel* model);
    DAWDataModel* getDataModel() const { return dataModel.get(); }
    void setTransport(DAWShowTransport* transport);
    DAWShowTransport* getTransport() const { return transport.get(); }
    DAWSectionList& getSectionList() const { return *sectionList; }

    void updateItems();
    void setCurrentItem(int32 index);
    DAWSetListItemComponent* getItem(int32 index) const;
    int32 countItems() const { return countChildren(); }

    // Asks the host for item number (from 1) or the section number (from 1) of the current
    // item; a number outside the list sends nothing and answers false with the reason.
    bool selectItem(int32 number, Error* error = nullptr);
    bool selectSection(int32 number, bool immediately, Error* error = nullptr);

    void notify(ISubject* subject, const IMessage& message) override;
    tresult terminate() override;

private:
    AutoPtr<DAWDataModel> dataModel;
    AutoPtr<DAWShowTransport> transport;
    AutoPtr<DAWSectionList> sectionList;

    void observe(Object* subject, bool state);
};

class DAWShowComponent : public RemoteComponent {
public:
    DECLARE_CLASS(DAWShowComponent, RemoteComponent)

    DAWShowComponent();
    DAWShowComponent(const DAWShowComponent& other);

    DAWSetListComponent* getSetList() const { return setList; }

    tresult initialize(IUnknown* context) override;

private:
    DAWSetListComponent* setList = nullptr;  // the first child
};

}  // namespace Tessaly
