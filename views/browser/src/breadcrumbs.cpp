// Breadcrumbs: the segments of a path, their parameters and the sub-folder query.
#include "quorix/browser/breadcrumbs.h"

#include "quorix/object/message.h"

namespace Quorix {

// Turns a path into a row of segments, outermost folder first, and reports clicks on them.
// setPath() builds the segments and asks the observers for the sub-folders of the last one; the
// observers answer by filling a SubFolderQuery. A segment's parameters carry its index in their
// tags, from which paramChanged() finds the path to signal.
DEFINE_CLASS_RECORD(BreadcrumbsComponent, Component, nullptr, nullptr, false)

namespace BreadcrumbNames {
const CString kPathSelected("pathSelected");
const CString kQuerySubFolders("querySubFolders");
}  // namespace BreadcrumbNames

namespace {

// One folder of the path: a component whose parameters report to the breadcrumbs.
class BreadcrumbSegment : public Component {
public:
    BreadcrumbSegment(BreadcrumbsComponent& owner, const Url& url, const String& title, int32 index) : url(url) {
        // The segment has no logic of its own: a click on its button arrives in the owner's
        // paramChanged().
        parameters.setController(owner.asParamObserver());
        if (IParameter* titleParam = parameters.addString("title", 0))
            titleParam->setValue(Variant(title), false);
        // The tag is a base plus the index, so segment 3 has 1003 and 2003. The limit of 256
        // segments keeps the two ranges apart.
        parameters.addParam("selectFolder", 1000 + index);
        parameters.addMenu("subFolders", 2000 + index);
    }

    Url url;
};

// At most this many segments are made of one path.
constexpr int32 kMaxSegments = 256;

}  // namespace

void SubFolderQuery::addFolder(const String& name, const String& title, IImage* icon) {
    entries.push_back({name, title, share(icon)});
}

tresult SubFolderQuery::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, ISubFolderQuery)
    return Object::queryInterface(iid, object);
}

BreadcrumbsComponent::BreadcrumbsComponent() {
    segments.setOwnsObjects(true);
}

// The segments are not copied, only the path. As setPath() returns early for an equal path, the
// copy needs force to build them.
BreadcrumbsComponent::BreadcrumbsComponent(const BreadcrumbsComponent& other) : Component(other), path(other.path) {
    segments.setOwnsObjects(true);
}

BreadcrumbsComponent::~BreadcrumbsComponent() = default;

String BreadcrumbsComponent::getSegmentPath(int32 index) const {
    auto* segment = dynamic_cast<BreadcrumbSegment*>(segments.at(index));
    return segment ? segment->url.getPath() : String();
}

void BreadcrumbsComponent::setPath(const String& newPath, const String& titlePath, bool force) {
    if (!force && newPath.isIdentical(path))
        return;
    path = newPath;
    segments.removeAll();
    Url folder(String(), String(), newPath, IUrl::kFolder);
    Url titles(String(), String(), titlePath.isEmpty() ? newPath : titlePath, IUrl::kFolder);
    struct Part {
        Url url;
        String title;
    };
    // The title path is climbed in step with the real one, and its last part names the segment:
    // "Disk/My Music" gives "My Music", then "Disk". The walk starts at the inner end, so an
    // overlong path loses its outermost folders.
    std::vector<Part> parts;  // innermost first
    while (!folder.getPath().isEmpty() && int32(parts.size()) < kMaxSegments) {
        const String& titleText = titles.getPath();
        const int32 slash = titleText.indexOf(String::fromASCII("/"), StringFlags::kFromEnd);
        parts.push_back({folder, slash < 0 ? titleText : titleText.subString(slash + 1)});
        const String before = folder.getPath();
        // A location that can't be climbed further, or stays the same, would otherwise repeat
        // until the limit.
        if (!folder.ascend() || folder.getPath().isIdentical(before))
            break;
        titles.ascend();
    }
    for (auto part = parts.rbegin(); part != parts.rend(); ++part)
        segments.add(new BreadcrumbSegment(*this, part->url, part->title, segments.count()));
    if (!segments.isEmpty()) {
        auto* last = static_cast<BreadcrumbSegment*>(segments.at(segments.count() - 1));
        auto query = adopt(new SubFolderQuery(last->url));
        Variant argument(query->asUnknown());
        argument.share();
        // The entries are read right after this call, so observers have to fill the query during
        // the signal, not later.
        signal(Message(BreadcrumbNames::kQuerySubFolders, argument));
        if (query->getEntries().empty())
            if (IParameter* subFolders = last->getParameters().findParameter("subFolders"))
                subFolders->enable(false);
    }
    signal(Message("propertyChanged"));
}

bool BreadcrumbsComponent::paramChanged(IParameter* parameter) {
    if (!parameter)
        return false;
    const int32 tag = parameter->getTag();
    // Only the selectFolder range is handled; 1002 signals the path of segment 2, while the
    // sub-folder menus from 2000 on are left unhandled.
    if (tag >= 1000 && tag < 2000) {
        Variant argument(getSegmentPath(tag - 1000));
        argument.share();
        signal(Message(BreadcrumbNames::kPathSelected, argument));
        return true;
    }
    return false;
}

}  // namespace Quorix
