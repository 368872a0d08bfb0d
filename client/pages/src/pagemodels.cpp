// The page models, read from the host list and a control panel's tree.
#include "tessaly/pages/pagemodels.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>

#include "quorix/channels/channeliconselector.h"
#include "quorix/client/clientroot.h"
#include "quorix/component/universalcomponent.h"
#include "quorix/discovery/dawhostlist.h"
#include "quorix/gui/appservices.h"
#include "quorix/music/mediatimecontext.h"
#include "quorix/music/mediatimeparams.h"
#include "quorix/object/identifiers.h"
#include "quorix/object/message.h"
#include "quorix/params/objectparams.h"

namespace Quorix {

namespace {

int32 parameterInt(IParameter* parameter) {
    Variant value;
    if (parameter)
        parameter->getValue(value);
    return value.asInt();
}

float normalizedOf(IParameter* parameter, float otherwise) {
    if (!parameter)
        return otherwise;
    const float value = parameter->getNormalized();
    return std::isfinite(value) ? std::clamp(value, 0.f, 1.f) : otherwise;
}

Component* componentAt(UniversalComponent* tree, const std::string& path) {
    return tree ? nativeCast<Component>(tree->findNodeByPath(String::fromUTF8(path.c_str()))) : nullptr;
}

IParameter* parameterIn(Component* component, const char* name) {
    return component ? component->findParameter(name) : nullptr;
}

// The mixer's local parts: its choice of views and its channel inspector.
constexpr char kMixerViewsPath[] = "mixer/options";
constexpr char kMixerViewParameter[] = "channelTypes";
constexpr char kInspectorPath[] = "mixer/ChannelInspector";

IParameter* mixerViewParameter(UniversalComponent* tree) {
    return parameterIn(componentAt(tree, kMixerViewsPath), kMixerViewParameter);
}

// The channel the inspector inspects (its "focusChannel" object), or null.
UniversalComponent* inspectedChannel(Component* inspector) {
    auto controller = inspector ? queryInterfacePtr<IController>(inspector->asUnknown()) : nullptr;
    IUnknown* channel = controller ? controller->getObject("focusChannel", IObject::iid) : nullptr;
    return channel ? nativeCast<UniversalComponent>(channel) : nullptr;
}

std::string pathOf(const UniversalComponent& component) {
    String path;
    component.getComponentPath(path);
    return utf8Text(path);
}

// The parameters a channel strip shows, found in one pass over the channel's parameters (the
// first of each name, as findParameter finds it): a strip reads many of them at every refresh.
enum StripParameter { kLabel, kVolume, kPan, kLevel1, kLevel2, kStereo, kMute, kSolo, kColor, kStripParameterCount };
constexpr const char* kStripParameterNames[kStripParameterCount] = {"label",  "volume", "pan",  "level1", "level2",
                                                                    "stereo", "mute",   "solo", "color"};

void findStripParameters(Component& channel, IParameter* (&found)[kStripParameterCount]) {
    int32 missing = kStripParameterCount;
    const int32 count = channel.countParameters();
    for (int32 i = 0; i < count && missing > 0; i++) {
        IParameter* parameter = channel.getParameterAt(i);
        if (!parameter)
            continue;
        const CString name = parameter->getName();
        for (int32 k = 0; k < kStripParameterCount; k++)
            if (!found[k] && std::strcmp(name.text(), kStripParameterNames[k]) == 0) {
                found[k] = parameter;
                missing--;
                break;
            }
    }
}

constexpr char kViewModeParameter[] = "channelViewMode";
constexpr char kCueMixParameter[] = "cueMixSlotList";
// The slot inspector is the channel's editor: the host's focused device shows in it while this
// window is open.
constexpr char kChannelEditorWindow[] = "ChannelEditor";

int32 usedCount(Component& group) {
    return std::min(parameterInt(group.findParameter("count")), group.countChildren());
}

// The used slots of a channel's folder; only the one at cueMix when it is not -1.
void readSlots(Component& channel, const char* folderName, int32 cueMix, std::vector<SlotRow>& slots) {
    Component* folder = channel.findChildComponent(String::fromASCII(folderName));
    if (!folder)
        return;
    const int32 used = usedCount(*folder);
    for (int32 i = cueMix >= 0 ? cueMix : 0; i < used && (cueMix < 0 || i == cueMix); i++) {
        auto* slot = nativeCast<UniversalComponent>(folder->getChildAt(i));
        if (!slot)
            continue;
        SlotRow row;
        row.path = pathOf(*slot);
        if (IParameter* name = slot->findParameter("deviceName"))
            row.name = parameterText(name);
        else if (IParameter* port = slot->findParameter("port"))
            row.name = parameterText(port);
        else
            row.name = parameterText(slot->findParameter("destination"));
        row.levelText = parameterText(slot->findParameter("level"));
        row.level = normalizedOf(slot->findParameter("level"), 0.f);
        if (IParameter* bypass = slot->findParameter("bypass"))
            row.on = parameterInt(bypass) == 0;
        else if (IParameter* mute = slot->findParameter("mute"))
            row.on = parameterInt(mute) == 0;
        row.selected = parameterInt(slot->findParameter("selected")) != 0;
        slots.push_back(std::move(row));
    }
}

// The slot at path with its kind's parameters, or null.
UniversalComponent* slotAt(UniversalComponent* tree, const std::string& path) {
    auto* slot = dynamic_cast<UniversalComponent*>(path.empty() ? nullptr : componentAt(tree, path));
    return slot && slot->findParameter("selected") && slot->findParameter("remove") ? slot : nullptr;
}

// The channel that holds the slot ("mixer/channel/ch1" of ".../ch1/inserts/slot2").
std::string channelPathOf(const std::string& slotPath) {
    size_t end = slotPath.rfind('/');
    end = end == std::string::npos || end == 0 ? std::string::npos : slotPath.rfind('/', end - 1);
    return end == std::string::npos ? std::string() : slotPath.substr(0, end);
}

void readSlotInspector(Component* channel, SlotInspectorModel& model) {
    Component* inspector = channel ? channel->findChildComponent(String::fromASCII("SlotInspector")) : nullptr;
    IObjectNode* node = inspector ? inspector->findChild(String::fromASCII("focusSlot")) : nullptr;
    auto* slot = node ? nativeCast<UniversalComponent>(node) : nullptr;
    if (!slot)
        return;
    model.shown = true;
    model.path = pathOf(*slot);
    IParameter* deviceName = slot->findParameter("deviceName");
    IParameter* bypass = slot->findParameter("bypass");
    IParameter* port = slot->findParameter("port");
    IParameter* mute = slot->findParameter("mute");
    model.name = parameterText(deviceName ? deviceName : port ? port : slot->findParameter("destination"));
    model.kind = deviceName ? (bypass ? "Insert" : "Remote FX") : port ? "Send" : "Cue mix";
    model.levelText = parameterText(slot->findParameter("level"));
    IParameter* onOff = bypass ? bypass : mute;
    model.canToggle = onOff != nullptr;
    model.on = !onOff || parameterInt(onOff) == 0;
    model.canRemove = !(deviceName && !bypass);
}

ChannelIconSelector* iconSelectorOf(Component* channel) {
    return channel ? dynamic_cast<ChannelIconSelector*>(channel->findChildComponent(String::fromASCII("ChannelIcon")))
                   : nullptr;
}

MixerError mixerError(MixerError::Code code, std::string message) {
    MixerError error;
    error.code = code;
    error.message = std::move(message);
    return error;
}

constexpr const char* kDialogTitles[3] = {"firstButtonTitle", "secondButtonTitle", "thirdButtonTitle"};
constexpr const char* kDialogPushes[3] = {"firstButtonPush", "secondButtonPush", "thirdButtonPush"};

int64 pageLookupCount = 0;
int64 markerRowsRead = 0;

// A marker's start in seconds as the transport shows its position ("2:00", bars and beats);
// left as it is without a media time to print it or when it is no number.
void markerTimeText(std::string& start, IParameter* primary) {
    auto* media = primary ? nativeCast<MediaTimeParam>(primary) : nullptr;
    if (!media || !media->getContext() || start.empty())
        return;
    char* end = nullptr;
    const double seconds = std::strtod(start.c_str(), &end);
    if (!end || *end != '\0' || !std::isfinite(seconds))
        return;
    String text;
    media->printValue(text, Variant(seconds));
    if (!text.isEmpty())
        start = utf8Text(text);
}

// The rows of a "markers" text: one "<start>\t<text>" line per marker, the start printed as the
// transport prints its position.
MarkerRows markerRows(const std::string& lines, IParameter* primary) {
    std::vector<MarkerRow> rows;
    size_t at = 0;
    while (at < lines.size()) {
        size_t end = lines.find('\n', at);
        if (end == std::string::npos)
            end = lines.size();
        std::string_view line(lines.data() + at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty())
            continue;
        const size_t tab = line.find('\t');
        MarkerRow marker;
        marker.start = std::string(line.substr(0, tab));
        markerTimeText(marker.start, primary);
        if (tab != std::string_view::npos)
            marker.text = std::string(line.substr(tab + 1));
        std::replace(marker.text.begin(), marker.text.end(), '\t', ' ');
        rows.push_back(std::move(marker));
    }
    markerRowsRead += int64(rows.size());
    return MarkerRows(std::move(rows));
}

// Counts the changes of a time context: marker starts printed through it are printed again
// after one (a new tempo moves the bars).
class ContextChanges : public Object {
public:
    explicit ContextChanges(MediaTimeContext* context) : context(share(context)) {
        if (context)
            context->addObserver(asObserver());
    }
    ~ContextChanges() override {
        if (context)
            context->removeObserver(asObserver());
    }
    void notify(ISubject*, const IMessage& message) override {
        if (message.getID() == Signals::kChanged)
            changes++;
    }
    const AutoPtr<MediaTimeContext> context;
    uint64 changes = 0;
};


// The components and parameters a page read looks up by name. A client root keeps them while its
// tree keeps its make-up; they are held, so a part the tree let go of is never read freed.
struct PageLookups : ClientRootComponent::ReaderCache {
    struct Strip {
        AutoPtr<Component> channel;
        AutoPtr<IParameter> found[kStripParameterCount];
    };
    struct Group {
        const char* name = nullptr;
        AutoPtr<Component> group;
        AutoPtr<IParameter> count;
        std::vector<Strip> strips;  // by child index, found as they are read
    };
    bool kept = false;  // held by a client root for the reads to come
    uint32 revision = 0;
    AutoPtr<IParameter> title;
    AutoPtr<IParameter> tempo, numerator, denominator, start, record, primary, secondary;
    AutoPtr<IParameter> views, modes, cueMix;
    std::vector<Group> groups;
    AutoPtr<Component> inspector;
    AutoPtr<IParameter> progressActive, dialogActive, dialogTitle, dialogText;
    AutoPtr<IParameter> pushes[3], buttonTitles[3];
    // The markers as read last: their text, how the starts were printed, and the rows.
    struct Markers {
        String text;
        bool read = false;
        TimeFormat format = 0;
        uint32 timeFlags = 0;
        AutoPtr<ContextChanges> context;
        uint64 contextChanges = 0;
        MarkerRows rows;
    } markers;

    PageLookups(UniversalComponent* tree, bool kept) : kept(kept) {
        pageLookupCount++;
        title = share(parameterIn(componentAt(tree, "document"), "title"));
        Component* transport = componentAt(tree, "transport");
        tempo = share(parameterIn(transport, "tempo"));
        numerator = share(parameterIn(transport, "timeSignatureNum"));
        denominator = share(parameterIn(transport, "timeSignatureDenom"));
        start = share(parameterIn(transport, "start"));
        record = share(parameterIn(transport, "record"));
        // The transport's media times where it has them, else the host's texts.
        IParameter* media = parameterIn(transport, "primaryMediaTime");
        primary = share(media ? media : parameterIn(transport, "primaryTime"));
        media = parameterIn(transport, "secondaryMediaTime");
        secondary = share(media ? media : parameterIn(transport, "secondaryTime"));
        views = share(mixerViewParameter(tree));
        Component* mixerOptions = componentAt(tree, kMixerViewsPath);
        modes = share(parameterIn(mixerOptions, kViewModeParameter));
        cueMix = share(parameterIn(mixerOptions, kCueMixParameter));
        inspector = share(componentAt(tree, kInspectorPath));
        Component* dialog = componentAt(tree, "dialog");
        progressActive = share(parameterIn(dialog, "progressActive"));
        dialogActive = share(parameterIn(dialog, "dialogActive"));
        dialogTitle = share(parameterIn(dialog, "dialogTitle"));
        dialogText = share(parameterIn(dialog, "dialogText"));
        for (int32 i = 0; i < 3; i++) {
            pushes[i] = share(parameterIn(dialog, kDialogPushes[i]));
            buttonTitles[i] = share(parameterIn(dialog, kDialogTitles[i]));
        }
    }

    // The mixer's group of that name, looked up at its first read.
    Group& findGroup(UniversalComponent* tree, const char* name) {
        for (Group& group : groups)
            if (std::strcmp(group.name, name) == 0)
                return group;
        Group& group = groups.emplace_back();
        group.name = name;
        group.group = share(componentAt(tree, std::string("mixer/") + name));
        group.count = share(parameterIn(group.group.get(), "count"));
        return group;
    }

    // The rows of the panel's markers text, printed through primary. Lookups kept for the reads
    // to come read the rows again only when the text or the printing changed.
    MarkerRows readMarkers(const String& text, IParameter* primary) {
        auto* media = primary ? nativeCast<MediaTimeParam>(primary) : nullptr;
        MediaTimeContext* context = media ? media->getContext() : nullptr;
        const TimeFormat format = media ? media->getTime().getFormat() : 0;
        const uint32 flags = media ? media->timeFlags : 0;
        Markers& last = markers;
        if (kept && last.read && last.format == format && last.timeFlags == flags &&
            (last.context ? last.context->context.get() : nullptr) == context &&
            (!context || last.contextChanges == last.context->changes) &&
            (last.text.getObject() == text.getObject() || last.text.isIdentical(text)))
            return last.rows;
        MarkerRows rows = markerRows(utf8Text(text), primary);
        if (!kept)
            return rows;
        last.text = text;
        last.read = true;
        last.format = format;
        last.timeFlags = flags;
        if ((last.context ? last.context->context.get() : nullptr) != context)
            last.context = context ? adopt(new ContextChanges(context)) : AutoPtr<ContextChanges>();
        last.contextChanges = last.context ? last.context->changes : 0;
        last.rows = rows;
        return rows;
    }

    // The strip parameters of the group's channel at index (into found, borrowed for the read),
    // found again when another channel took that place. Lookups made for one read keep no strips.
    void stripAt(Group& group, int32 index, Component& channel, IParameter* (&found)[kStripParameterCount]) {
        if (!kept) {
            std::fill(std::begin(found), std::end(found), nullptr);
            findStripParameters(channel, found);
            return;
        }
        if (group.strips.size() <= size_t(index))
            group.strips.resize(size_t(index) + 1);
        Strip& strip = group.strips[size_t(index)];
        if (strip.channel.get() != &channel) {
            std::fill(std::begin(found), std::end(found), nullptr);
            findStripParameters(channel, found);
            strip.channel = share(&channel);
            for (int32 k = 0; k < kStripParameterCount; k++)
                strip.found[k] = share(found[k]);
        }
        for (int32 k = 0; k < kStripParameterCount; k++)
            found[k] = strip.found[k].get();
    }
};

// The lookups of the panel: those its client root keeps while its tree keeps its make-up, else
// made for this read (into fresh).
PageLookups& pageLookups(Component& panel, std::optional<PageLookups>& fresh) {
    auto* tree = dynamic_cast<UniversalComponent*>(&panel);
    auto* root = dynamic_cast<ClientRootComponent*>(&panel);
    if (!root)
        return fresh.emplace(tree, false);
    auto* kept = dynamic_cast<PageLookups*>(root->getReaderCache());
    if (!kept || kept->revision != root->getStructureRevision()) {
        auto made = std::make_unique<PageLookups>(tree, true);
        made->revision = root->getStructureRevision();
        kept = made.get();
        root->setReaderCache(std::move(made));
    }
    return *kept;
}

}  // namespace

int64 countHostPageLookups() {
    return pageLookupCount;
}

int64 countMarkerRowsRead() {
    return markerRowsRead;
}

bool hasViewMode(int32 mixerView, int32 mode) {
    switch (mixerView) {
        case 0:
            return mode >= 0 && mode < kViewModeCount && mode != kPostMode;
        case 1:
            return mode == kFaderMode || mode == kInsertsMode;
        case 2:
            return mode >= kFaderMode && mode <= kPostMode;
        default:
            return false;
    }
}

int32 findMixerView(const std::string& word) {
    for (int32 i = 0; i < kMixerViewCount; i++)
        if (word == kMixerViews[i].word)
            return i;
    return -1;
}

const char* syncStateText(int32 state) {
    switch (state) {
        case kSyncPending:
            return "connecting";
        case kSyncCompleted:
            return "connected";
        case kSyncFailed:
            return "failed";
        default:
            return "-";
    }
}

StartPageModel readStartPage(DAWNetworkManager* manager, const std::string& lostReason) {
    StartPageModel page;
    page.error = lostReason;
    if (!manager)
        return page;
    page.hasList = true;
    NetworkItemCollection& list = manager->getCollection();
    const int32 count = list.updateVisibleItems();
    for (int32 i = 0; i < count; i++) {
        NetworkItem* item = list.resolve({nullptr, i});
        ServerDescription* description = item ? item->getDescription() : nullptr;
        if (!description)
            continue;
        Variant state;
        item->getProperty(state, "syncState");
        page.hosts.push_back({utf8Text(description->name), utf8Text(description->version), utf8Text(item->getHostText()),
                              state.asInt(), item->getListNumber()});
        if (auto* panelItem = dynamic_cast<ControlPanelItem*>(item))
            if (auto* panel = dynamic_cast<ControlPanel*>(nativeCast<Component>(panelItem->getPanel()));
                panel && !panel->getRefusal().empty())
                page.refusals.emplace_back(item->getListNumber(), panel->getRefusal());
    }
    if (manager->hasErrors())
        page.error += (page.error.empty() ? "" : "; ") + utf8Text(manager->getErrorMessage());
    return page;
}

std::string StartPageModel::refusalOf(int32 number) const {
    for (const auto& [host, reason] : refusals)
        if (host == number)
            return reason;
    return std::string();
}

bool isHostSilent(Component& panel) {
    auto* client = dynamic_cast<ControlPanel*>(&panel);
    return client && client->getSyncState() == kSyncCompleted && client->isServerSilent();
}

// A channel's volume as its readout shows it. The gain format gives unity with its unit ("0 dB")
// and every other level as a bare number ("-17.8", "-oo"), so a bare level gets the unit too;
// any other text stays as the host gives it.
static std::string volumeReadout(std::string text) {
    char* end = nullptr;
    const bool number = !text.empty() && (std::strtod(text.c_str(), &end), end && *end == '\0');
    if (number || text == "-oo")
        text += " dB";
    return text;
}

HostPageModel readHostPage(Component& panel, DAWNetworkManager* manager) {
    HostPageModel page;
    std::optional<PageLookups> fresh;
    PageLookups& found = pageLookups(panel, fresh);
    auto* tree = dynamic_cast<UniversalComponent*>(&panel);
    page.title = parameterText(found.title.get());
    if (auto control = queryInterfacePtr<IControlPanel>(panel.asUnknown())) {
        page.connection = syncStateText(control->getSyncState());
        // A host that keeps losing the connection: why, and when the panel tries again.
        auto* client = dynamic_cast<ControlPanel*>(&panel);
        if (client && client->isConnectionLost()) {
            page.connectionLost = true;
            page.reconnectAttempts = client->getLostCount();
        } else if (client && isHostSilent(panel)) {
            page.connectionLost = true;
            page.hostSilent = true;
            page.connection = "no answer from the host";
        }
        if (client && client->getRetryTime() != 0) {
            page.connection += ": lost " + std::to_string(client->getLostCount()) + " times";
            if (manager && manager->hasErrors())
                page.connection += " (" + utf8Text(manager->getErrorMessage()) + ")";
            std::ostringstream delay;
            delay << double(client->getRetryDelay()) / 1000.0;
            page.connection += "; trying again after " + delay.str() + " s";
        }
    }

    page.tempo = parameterText(found.tempo.get());
    page.signatureNumerator = parameterText(found.numerator.get());
    page.signatureDenominator = parameterText(found.denominator.get());
    page.playing = !page.connectionLost && parameterInt(found.start.get()) != 0;
    page.recording = !page.connectionLost && parameterInt(found.record.get()) != 0;
    page.primaryPosition = parameterText(found.primary.get());
    page.secondaryPosition = parameterText(found.secondary.get());

    if (IParameter* views = found.views.get()) {
        page.hasMixerViews = true;
        const int32 view = parameterInt(views);
        page.mixerView = view >= 0 && view < kMixerViewCount ? view : 0;
    }
    int32 cueMix = -1;
    if (IParameter* modes = found.modes.get()) {
        page.hasViewModes = true;
        const int32 mode = parameterInt(modes);
        page.viewMode = hasViewMode(page.mixerView, mode) ? mode : kFaderMode;
        if (page.viewMode == kCueMixMode)
            cueMix = std::max(0, parameterInt(found.cueMix.get()));
    }
    const char* slotFolder = kViewModes[page.viewMode].folder;
    for (const char* groupName : kMixerViews[page.mixerView].groups) {
        if (!groupName)
            continue;
        PageLookups::Group& lookups = found.findGroup(tree, groupName);
        Component* group = lookups.group.get();
        if (!group)
            continue;
        const int32 visible = std::min(parameterInt(lookups.count.get()), group->countChildren());
        for (int32 i = 0; i < visible; i++) {
            auto* channel = nativeCast<Component>(group->getChildAt(i));
            if (!channel)
                continue;
            ChannelStrip strip;
            strip.group = groupName;
            strip.name = utf8Text(channel->getName());
            IParameter* parameters[kStripParameterCount];
            found.stripAt(lookups, i, *channel, parameters);
            auto parameter = [&](StripParameter which) { return parameters[which]; };
            strip.label = parameterText(parameter(kLabel));
            strip.volumeText = volumeReadout(parameterText(parameter(kVolume)));
            strip.panText = parameterText(parameter(kPan));
            strip.volume = normalizedOf(parameter(kVolume), 0.f);
            strip.pan = normalizedOf(parameter(kPan), 0.5f);
            strip.level = page.connectionLost ? 0.f : normalizedOf(parameter(kLevel1), 0.f);
            strip.level2 = page.connectionLost ? 0.f : normalizedOf(parameter(kLevel2), 0.f);
            strip.stereo = parameterInt(parameter(kStereo)) != 0;
            strip.mute = parameterInt(parameter(kMute)) != 0;
            strip.solo = parameterInt(parameter(kSolo)) != 0;
            if (IParameter* color = parameter(kColor))
                if (auto colorParam = queryInterfacePtr<IColorParam>(color))
                    colorParam->getColor(strip.color);
            if (slotFolder)
                readSlots(*channel, slotFolder, cueMix, strip.slots);
            page.channels.push_back(std::move(strip));
        }
    }

    if (Component* inspector = found.inspector.get()) {
        page.hasInspector = true;
        if (UniversalComponent* channel = inspectedChannel(inspector)) {
            page.inspectedLabel = parameterText(channel->findParameter("label"));
            page.inspectedPath = pathOf(*channel);
            page.inspectedIconId = parameterText(channel->findParameter("iconid"));
            if (ChannelIconSelector* icons = iconSelectorOf(channel)) {
                page.hasIconChooser = true;
                page.inspectedIcon = Borrowed<IImage>(icons->getShownIcon());
            }
            readSlotInspector(channel, page.slotInspector);
        }
    }

    page.progress = parameterInt(found.progressActive.get()) != 0;
    if (parameterInt(found.dialogActive.get()) != 0) {
        page.dialog.active = true;
        page.dialog.title = parameterText(found.dialogTitle.get());
        page.dialog.text = parameterText(found.dialogText.get());
        for (int32 i = 0; i < 3; i++) {
            IParameter* push = found.pushes[i].get();
            if (push && push->isEnabled())
                page.dialog.buttons[i] = parameterText(found.buttonTitles[i].get());
        }
    }

    Variant markers;
    if (panel.getProperty(markers, "markers"))
        page.markers = found.readMarkers(markers.asString(), found.primary.get());

    Variant lyric;
    if (panel.getProperty(lyric, "lyricLine"))
        page.lyricLine = utf8Text(lyric.asString());
    if (panel.getProperty(lyric, "nextLyricLine"))
        page.nextLyricLine = utf8Text(lyric.asString());
    return page;
}

DialogAnswerError pushDialogButton(Component& panel, int32 index) {
    DialogAnswerError error;
    Component* dialog = componentAt(dynamic_cast<UniversalComponent*>(&panel), "dialog");
    if (parameterInt(parameterIn(dialog, "dialogActive")) == 0) {
        error.code = DialogAnswerError::kNoDialog;
        error.message = "the host shows no dialog";
        return error;
    }
    IParameter* push = index >= 0 && index < 3 ? parameterIn(dialog, kDialogPushes[index]) : nullptr;
    if (!push || !push->isEnabled() || parameterText(parameterIn(dialog, kDialogTitles[index])).empty()) {
        error.code = DialogAnswerError::kNoButton;
        error.message = "the dialog has no button " + std::to_string(index + 1);
        return error;
    }
    // A push is a change to 1; the button is back at 0 for the next one.
    AutoPtr<IParameter> held = share(push);
    held->setValue(Variant(int32(0)), false);
    held->setValue(Variant(int32(1)), true);
    held->setValue(Variant(int32(0)), false);
    return error;
}

MixerError chooseMixerView(Component& panel, int32 view) {
    MixerError error;
    IParameter* views = mixerViewParameter(dynamic_cast<UniversalComponent*>(&panel));
    if (!views) {
        error.code = MixerError::kNoMixerViews;
        error.message = "the mixer offers no choice of channels";
        return error;
    }
    if (view < 0 || view >= kMixerViewCount) {
        error.code = MixerError::kNoView;
        error.message = "the mixer has no such view";
        return error;
    }
    AutoPtr<IParameter> held = share(views);
    views->setValue(Variant(view), true);
    return error;
}

MixerError focusChannel(Component& panel, const std::string& path) {
    MixerError error;
    auto* tree = dynamic_cast<UniversalComponent*>(&panel);
    auto* channel = path.empty() ? nullptr : dynamic_cast<UniversalComponent*>(componentAt(tree, path));
    if (!channel) {
        error.code = MixerError::kNoChannel;
        error.message = "no channel " + path;
        return error;
    }
    Component* inspector = componentAt(tree, kInspectorPath);
    if (!inspector) {
        error.code = MixerError::kNoInspector;
        error.message = "the mixer has no channel inspector";
        return error;
    }
    AutoPtr<IUnknown> held = share(channel->asUnknown());
    Variant result;
    if (!channel->invokeMethod(result, Message("focus"))) {
        error.code = MixerError::kNoChannel;
        error.message = "the channel " + path + " cannot be focused";
        return error;
    }
    if (inspectedChannel(inspector) != channel) {
        error.code = MixerError::kNoInspector;
        error.message = "the channel inspector did not take " + path;
    }
    return error;
}

MixerError chooseViewMode(Component& panel, int32 mode) {
    auto* tree = dynamic_cast<UniversalComponent*>(&panel);
    IParameter* modes = parameterIn(componentAt(tree, kMixerViewsPath), kViewModeParameter);
    if (!modes)
        return mixerError(MixerError::kNoMixerViews, "the mixer offers no choice of sections");
    IParameter* views = mixerViewParameter(tree);
    const int32 view = views ? parameterInt(views) : 0;
    if (!hasViewMode(view, mode))
        return mixerError(MixerError::kNoView, "these channels show no such section");
    AutoPtr<IParameter> held = share(modes);
    modes->setValue(Variant(mode), true);
    return MixerError();
}

MixerError focusSlot(Component& panel, const std::string& path) {
    auto* tree = dynamic_cast<UniversalComponent*>(&panel);
    UniversalComponent* slot = slotAt(tree, path);
    if (!slot)
        return mixerError(MixerError::kNoSlot, "no slot " + path);
    const std::string channelPath = channelPathOf(path);
    Component* inspector = componentAt(tree, kInspectorPath);
    UniversalComponent* inspected = inspectedChannel(inspector);
    if (!inspected || pathOf(*inspected) != channelPath) {
        MixerError error = focusChannel(panel, channelPath);
        if (error.failed())
            return error;
    }
    if (IWindowManager* windows = GetWindowManager())
        windows->openWindow(kChannelEditorWindow, true);
    AutoPtr<IUnknown> held = share(slot->asUnknown());
    Variant result;
    if (!slot->invokeMethod(result, Message("focus")))
        return mixerError(MixerError::kNoSlot, "the slot " + path + " cannot be focused");
    return MixerError();
}

MixerError toggleSlot(Component& panel, const std::string& path) {
    UniversalComponent* slot = slotAt(dynamic_cast<UniversalComponent*>(&panel), path);
    IParameter* onOff = slot ? slot->findParameter("bypass") : nullptr;
    if (slot && !onOff)
        onOff = slot->findParameter("mute");
    if (!onOff)
        return mixerError(MixerError::kNoSlot, "no slot to switch at " + path);
    AutoPtr<IParameter> held = share(onOff);
    const int32 now = parameterInt(onOff);
    held->beginEdit();
    held->setValue(Variant(int32(now != 0 ? 0 : 1)), true);
    held->endEdit();
    return MixerError();
}

MixerError removeSlot(Component& panel, const std::string& path) {
    UniversalComponent* slot = slotAt(dynamic_cast<UniversalComponent*>(&panel), path);
    if (!slot || (slot->findParameter("deviceName") && !slot->findParameter("bypass")))
        return mixerError(MixerError::kNoSlot, "no device to remove at " + path);
    // A button: pressed and released; the slot asks the host once.
    AutoPtr<IParameter> held = share(slot->findParameter("remove"));
    held->setValue(Variant(int32(1)), true);
    held->setValue(Variant(int32(0)), true);
    return MixerError();
}

MixerError closeSlotInspector(Component& panel) {
    auto* tree = dynamic_cast<UniversalComponent*>(&panel);
    Component* inspector = componentAt(tree, kInspectorPath);
    UniversalComponent* channel = inspectedChannel(inspector);
    if (IWindowManager* windows = GetWindowManager())
        windows->closeWindow(kChannelEditorWindow);
    if (!channel)
        return mixerError(MixerError::kNoInspector, "no channel is inspected");
    AutoPtr<IUnknown> held = share(channel->asUnknown());
    Variant result;
    if (!channel->invokeMethod(result, Message("defocusSlot")))
        return mixerError(MixerError::kNoInspector, "the inspected channel has no slot inspector");
    return MixerError();
}

IconChooserModel readIconChooser(Component& panel, const std::string& channelPath) {
    IconChooserModel model;
    ChannelIconSelector* selector =
        iconSelectorOf(componentAt(dynamic_cast<UniversalComponent*>(&panel), channelPath));
    if (!selector)
        return model;
    model.available = true;
    const String chosen = String::fromUTF8(parameterText(selector->findParameter("iconCategory")).c_str());
    CategoryRowModel& categories = selector->getCategoryList();
    for (int32 i = 0; i < categories.countRows(); i++) {
        const String title = categories.getRow(i)->title;
        model.categories.push_back(utf8Text(categories.getRowText(i)));
        if (model.category < 0 && title == chosen)
            model.category = i;
    }
    IconRowModel& icons = selector->getIconList();
    IImage* shown = selector->getShownIcon();
    for (int32 i = 0; i < icons.countRows(); i++) {
        const IconRowModel::Row* row = icons.getRow(i);
        model.icons.push_back({utf8Text(row->title), Borrowed<IImage>(row->icon.get())});
        if (shown && row->icon.get() == shown && model.picked < 0)
            model.picked = i;
    }
    return model;
}

MixerError chooseIconCategory(Component& panel, const std::string& channelPath, int32 row) {
    ChannelIconSelector* selector =
        iconSelectorOf(componentAt(dynamic_cast<UniversalComponent*>(&panel), channelPath));
    if (!selector || row < 0 || row >= selector->getCategoryList().countRows())
        return mixerError(MixerError::kNoIcons, "no icon category " + std::to_string(row + 1));
    AutoPtr<IUnknown> held = share(selector->asUnknown());
    selector->chooseCategory(row);
    return MixerError();
}

MixerError pickIcon(Component& panel, const std::string& channelPath, int32 row) {
    ChannelIconSelector* selector =
        iconSelectorOf(componentAt(dynamic_cast<UniversalComponent*>(&panel), channelPath));
    if (!selector || row < -1 || row >= selector->getIconList().countRows())
        return mixerError(MixerError::kNoIcons, "no icon " + std::to_string(row + 1));
    AutoPtr<IUnknown> held = share(selector->asUnknown());
    selector->chooseIcon(row);
    return MixerError();
}

IParameter* findPageParameter(Component& panel, const std::string& path) {
    return lookUpPageParameter(panel, path).parameter;
}

PageParameterLookup lookUpPageParameter(Component& panel, const std::string& path) {
    auto* tree = dynamic_cast<UniversalComponent*>(&panel);
    IParameter* parameter = tree && !path.empty() ? tree->findParameterByPath(String::fromUTF8(path.c_str())) : nullptr;
    if (!parameter)
        return {nullptr, "no parameter " + path};
    // A channel of a mixer group ("mixer/GROUP/NAME/...") counts only below the group's count.
    const std::string prefix = "mixer/";
    if (path.compare(0, prefix.size(), prefix) != 0)
        return {parameter, std::string()};
    const size_t groupEnd = path.find('/', prefix.size());
    const size_t channelEnd = groupEnd == std::string::npos ? groupEnd : path.find('/', groupEnd + 1);
    if (channelEnd == std::string::npos)
        return {parameter, std::string()};
    Component* group = componentAt(tree, path.substr(0, groupEnd));
    Component* channel = componentAt(tree, path.substr(0, channelEnd));
    if (!group || !channel || !group->findParameter("count"))
        return {parameter, std::string()};
    const int32 used = usedCount(*group);
    for (int32 i = 0; i < group->countChildren(); i++)
        if (nativeCast<Component>(group->getChildAt(i)) == channel) {
            if (i < used)
                return {parameter, std::string()};
            break;
        }
    std::string refusal = "no parameter " + path + ": the host has no channel " + path.substr(groupEnd + 1, channelEnd - groupEnd - 1) +
                          " in " + path.substr(0, groupEnd);
    if (used <= 0) {
        refusal += " (it has none)";
    } else {
        auto nameAt = [&](int32 i) {
            auto* child = nativeCast<Component>(group->getChildAt(i));
            return child ? utf8Text(child->getName()) : std::string();
        };
        refusal += " (it has " + nameAt(0) + (used > 1 ? " to " + nameAt(used - 1) : std::string()) + ")";
    }
    return {nullptr, refusal};
}

std::string utf8Text(const String& text) {
    // ASCII text, most of what a page reads, is copied unit by unit; any other goes to the
    // converter.
    const uchar* units = text.text();
    if (!units)
        return std::string();
    size_t count = 0;
    while (units[count] != 0 && units[count] < 0x80)
        count++;
    if (units[count] != 0)
        return MutableCString(text, Encoding::kUTF8).text();
    std::string bytes(count, '\0');
    for (size_t i = 0; i < count; i++)
        bytes[i] = char(units[i]);
    return bytes;
}

std::string parameterText(IParameter* parameter) {
    if (!parameter)
        return std::string();
    String text;
    parameter->toString(text);
    return utf8Text(text);
}

}  // namespace Quorix
