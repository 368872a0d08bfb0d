// Volume nodes.
#include "quorix/browser/volumenode.h"

#include "quorix/browser/volumeinfo.h"
#include "quorix/object/localized.h"

namespace Quorix {

namespace {
// Shows the volumes as a list of directory nodes. The list node takes its entries from the file
// system's volume iterator and makes a volume node for each, which reads its title, type and path
// name once, on construction. Volumes are ordered by path, not by title.
LocalizedString kVolumesTitle("Browser", "Volumes");
}  // namespace

DEFINE_CLASS(VolumeNode, DirectoryNode)
DEFINE_CLASS(VolumeListNode, DirectoryNode)

VolumeNode::VolumeNode(const Url* location) : DirectoryNode(location) {
    // Cleared ahead of the null check, so a node without a location cannot be renamed or deleted
    // either.
    fileFlags &= ~(kCanRename | kCanDelete);
    if (!location)
        return;
    VolumeInfo info;
    GetFileSystem()->getVolumeInfo(info, *location);
    getVolumeTitle(title, *location, info);
    volumeType = info.type;
    typeName = info.typeName;
    String name;
    location->getName(name, true);
    if (name.isEmpty())
        name = location->getHostName();
    // The name becomes one part of a "/"-separated node path, so slashes inside it are replaced.
    // Going byte by byte works because in UTF-8 the slash byte never occurs within a longer
    // character.
    if (!name.isEmpty()) {
        std::string text = MutableCString(name, Encoding::kUTF8).text();
        for (char& c : text)
            if (c == '/')
                c = '\\';
        pathName = MutableCString(text.c_str());
    } else
        getVolumeTitleCString(pathName, *location, info);
}

bool VolumeNode::getPathName(MutableCString& name) const {
    name = pathName;
    return name.length() > 0;
}

int32 VolumeNode::compare(const Object& other) const {
    if (auto* volume = dynamic_cast<const VolumeNode*>(&other)) {
        // A missing location counts as an empty path.
        const String mine = location ? location->getPath() : String();
        const String theirs = volume->location ? volume->location->getPath() : String();
        const int32 order = mine.compare(theirs);
        return order < 0 ? -1 : order > 0 ? 1 : 0;
    }
    return DirectoryNode::compare(other);
}

VolumeListNode::VolumeListNode() {
    Url computer;
    computer.setUrl(String::fromASCII("file:///"), IUrl::kFolder);
    setLocation(&computer);
    setLocalizedTitle(kVolumesTitle);
    fileFlags = kOpenedHere;
}

BrowserNode* VolumeListNode::createChildNode(const Url& entry) {
    return new VolumeNode(&entry);
}

IFileIterator* VolumeListNode::createIterator(int32) {
    return GetFileSystem()->newVolumeIterator();
}

}  // namespace Quorix
