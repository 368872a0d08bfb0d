// The page models, read from the host list and a control panel's tree.
#include "tessaly/pages/pagemodels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

#include "quorix/component/universalcomponent.h"
#include "quorix/discovery/dawhostlist.h"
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

constexpr const char* kDialogTitles[3] = {"firstButtonTitle", "secondButtonTitle", "thirdButtonTitle"};
constexpr const char* kDialogPushes[3] = {"firstButtonPush", "secondButtonPush", "thirdButtonPush"};

}  // namespace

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
                              state.asInt()});
    }
    if (manager->hasErrors())
        page.error += (page.error.empty() ? "" : "; ") + utf8Text(manager->getErrorMessage());
    return page;
}

HostPageModel readHostPage(Component& panel, DAWNetworkManager* manager) {
    HostPageModel page;
    auto* tree = dynamic_cast<UniversalComponent*>(&panel);
    page.title = parameterText(parameterIn(componentAt(tree, "document"), "title"));
    if (auto control = queryInterfacePtr<IControlPanel>(panel.asUnknown())) {
        page.connection = syncStateText(control->getSyncState());
        // A host that keeps losing the connection: why, and when the panel tries again.
        auto* client = dynamic_cast<ControlPanel*>(&panel);
        if (client && client->getRetryTime() != 0) {
            page.connection += ": lost " + std::to_string(client->getLostCount()) + " times";
            if (manager && manager->hasErrors())
                page.connection += " (" + utf8Text(manager->getErrorMessage()) + ")";
            std::ostringstream delay;
            delay << double(client->getRetryDelay()) / 1000.0;
            page.connection += "; trying again after " + delay.str() + " s";
        }
    }

    Component* transport = componentAt(tree, "transport");
    page.tempo = parameterText(parameterIn(transport, "tempo"));
    page.signatureNumerator = parameterText(parameterIn(transport, "timeSignatureNum"));
    page.signatureDenominator = parameterText(parameterIn(transport, "timeSignatureDenom"));
    page.playing = parameterInt(parameterIn(transport, "start")) != 0;
    page.recording = parameterInt(parameterIn(transport, "record")) != 0;
    // The transport's media times where it has them, else the host's texts.
    auto position = [&](const char* mediaTime, const char* hostText) {
        IParameter* parameter = parameterIn(transport, mediaTime);
        return parameterText(parameter ? parameter : parameterIn(transport, hostText));
    };
    page.primaryPosition = position("primaryMediaTime", "primaryTime");
    page.secondaryPosition = position("secondaryMediaTime", "secondaryTime");

    if (IParameter* views = mixerViewParameter(tree)) {
        page.hasMixerViews = true;
        const int32 view = parameterInt(views);
        page.mixerView = view >= 0 && view < kMixerViewCount ? view : 0;
    }
    for (const char* groupName : kMixerViews[page.mixerView].groups) {
        if (!groupName)
            continue;
        Component* group = componentAt(tree, std::string("mixer/") + groupName);
        if (!group)
            continue;
        const int32 visible = std::min(parameterInt(group->findParameter("count")), group->countChildren());
        for (int32 i = 0; i < visible; i++) {
            auto* channel = nativeCast<Component>(group->getChildAt(i));
            if (!channel)
                continue;
            ChannelStrip strip;
            strip.group = groupName;
            strip.name = utf8Text(channel->getName());
            IParameter* found[kStripParameterCount] = {};
            findStripParameters(*channel, found);
            strip.label = parameterText(found[kLabel]);
            strip.volumeText = parameterText(found[kVolume]);
            strip.panText = parameterText(found[kPan]);
            strip.volume = normalizedOf(found[kVolume], 0.f);
            strip.pan = normalizedOf(found[kPan], 0.5f);
            strip.level = normalizedOf(found[kLevel1], 0.f);
            strip.level2 = normalizedOf(found[kLevel2], 0.f);
            strip.stereo = parameterInt(found[kStereo]) != 0;
            strip.mute = parameterInt(found[kMute]) != 0;
            strip.solo = parameterInt(found[kSolo]) != 0;
            if (IParameter* color = found[kColor])
                if (auto colorParam = queryInterfacePtr<IColorParam>(color))
                    colorParam->getColor(strip.color);
            page.channels.push_back(std::move(strip));
        }
    }

    if (Component* inspector = componentAt(tree, kInspectorPath)) {
        page.hasInspector = true;
        if (UniversalComponent* channel = inspectedChannel(inspector)) {
            page.inspectedLabel = parameterText(channel->findParameter("label"));
            page.inspectedPath = pathOf(*channel);
        }
    }

    Component* dialog = componentAt(tree, "dialog");
    page.progress = parameterInt(parameterIn(dialog, "progressActive")) != 0;
    if (parameterInt(parameterIn(dialog, "dialogActive")) != 0) {
        page.dialog.active = true;
        page.dialog.title = parameterText(parameterIn(dialog, "dialogTitle"));
        page.dialog.text = parameterText(parameterIn(dialog, "dialogText"));
        for (int32 i = 0; i < 3; i++) {
            IParameter* push = parameterIn(dialog, kDialogPushes[i]);
            if (push && push->isEnabled())
                page.dialog.buttons[i] = parameterText(parameterIn(dialog, kDialogTitles[i]));
        }
    }

    Variant markers;
    std::string lines;
    if (panel.getProperty(markers, "markers"))
        lines = utf8Text(markers.asString());
    std::istringstream stream(lines);
    std::string line;
    while (std::getline(stream, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        const size_t tab = line.find('\t');
        MarkerRow marker;
        marker.start = tab == std::string::npos ? line : line.substr(0, tab);
        marker.text = tab == std::string::npos ? std::string() : line.substr(tab + 1);
        std::replace(marker.text.begin(), marker.text.end(), '\t', ' ');
        page.markers.push_back(std::move(marker));
    }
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

IParameter* findPageParameter(Component& panel, const std::string& path) {
    auto* tree = dynamic_cast<UniversalComponent*>(&panel);
    return tree && !path.empty() ? tree->findParameterByPath(String::fromUTF8(path.c_str())) : nullptr;
}

std::string utf8Text(const String& text) {
    return MutableCString(text, Encoding::kUTF8).text();
}

std::string parameterText(IParameter* parameter) {
    if (!parameter)
        return std::string();
    String text;
    parameter->toString(text);
    return utf8Text(text);
}

}  // namespace Quorix
