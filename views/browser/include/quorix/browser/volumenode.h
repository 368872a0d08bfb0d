// Volume nodes: the list of the system's volumes (the computer) and one node per volume, titled
// by its label or kind and its mount point.
#pragma once

#include "quorix/browser/filenode.h"

namespace Quorix {

class VolumeNode : public DirectoryNode {
public:
    DECLARE_CLASS(VolumeNode, DirectoryNode)

    explicit VolumeNode(const Url* location = nullptr);
    VolumeNode(const VolumeNode& other) = default;

    bool hasSubNodes() const override { return !isEmpty; }
    bool getPathName(MutableCString& name) const override;
    // Another volume by the location paths (case counts); anything else as browser nodes sort.
    int32 compare(const Object& other) const override;
    // A volume stands for no object.
    IObject* getObject() override { return nullptr; }

    int32 volumeType = 0;
    String typeName;
    MutableCString pathName;
};

class VolumeListNode : public TitledDirectoryNode {
public:
    DECLARE_CLASS(VolumeListNode, DirectoryNode)

    VolumeListNode();
    VolumeListNode(const VolumeListNode& other) = default;

    bool isHiddenEntry(const IUrl&) const override { return false; }
    BrowserNode* createChildNode(const Url& entry) override;
    IFileIterator* createIterator(int32 mode) override;
    IObject* getObject() override { return nullptr; }
};

}  // namespace Quorix
