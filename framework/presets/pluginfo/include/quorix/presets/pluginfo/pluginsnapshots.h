// Pictures of plug-in classes: each stored as three PNG files (the original, "@2x" a quarter of
// its sides and the default half of that, each side at least one pixel) in a folder per vendor
// below "Snapshots" in the user's content folder, with an index "snapshots.json" per vendor
// folder; the store knows the pictures stored since it was made and loads each on first request.
// One object for the process, published in the object table as "PlugInSnapshots".
#pragma once

#include "quorix/gui/gui.h"
#include "quorix/object/url.h"
#include "quorix/storage/objecthashtable.h"

#include <vector>

namespace Quorix {

struct IPlugInSnapshots : IUnknown {
    QUORIX_DECLARE_IID(0x7EF21068, 0xDFDC, 0x43BD, 0x92, 0x98, 0x24, 0xBE, 0xBE, 0xDE, 0xFF, 0x85)

    // The picture, loaded on first request; null without one or when it could not be loaded.
    // No reference added.
    virtual IImage* getSnapshot(const UID& cid) = 0;
    virtual bool isUserSnapshot(const UID& cid) = 0;
    // Stores the picture (null removes it); false when a picture file cannot be written.
    virtual bool setSnapshot(const UID& cid, IImage* image) = 0;
    virtual bool getDescription(String& out, const UID& cid) = 0;
    virtual bool getFlag(const UID& cid) = 0;

protected:
    ~IPlugInSnapshots() = default;
};

class PlugInSnapshots : public Object, public IPlugInSnapshots {
public:
    DECLARE_CLASS_ABSTRACT(PlugInSnapshots, Object)

    PlugInSnapshots();
    ~PlugInSnapshots() override;

    // The program's store: the one the object table holds as "PlugInSnapshots", else made and
    // kept by the class registry until shut-down. Not counted for the caller.
    static IPlugInSnapshots* instance();
    static void forgetInstance();
    static const char* kObjectName;  // "PlugInSnapshots"

    // The sizes of the scaled pictures of a picture of that size: "@2x" and the default.
    struct Sizes {
        int32 width2x, height2x, width, height;
    };
    static Sizes scaledSizes(int32 width, int32 height);
    // The vendor folder's and the picture files' base names of a class.
    static String getVendorFolder(const UID& cid);
    static String getBaseName(const UID& cid);
    // A new image of the size (one reference) with the picture drawn into it, averaged.
    static IImage* scaleImage(IImage& image, int32 width, int32 height);

    QUORIX_UNKNOWN_FORWARD(Object)

    // IPlugInSnapshots
    IImage* getSnapshot(const UID& cid) override;
    bool isUserSnapshot(const UID& cid) override;
    bool setSnapshot(const UID& cid, IImage* image) override;
    bool getDescription(String& out, const UID& cid) override;
    bool getFlag(const UID& cid) override;

    class SnapshotFolder;
    class SnapshotEntry : public Object {
    public:
        UID classID;
        SnapshotFolder* folder = nullptr;  // the owner
        String description;
        bool flag = false;
        String fileName;
        AutoPtr<IImage> image;
        bool loadFailed = false;

        bool equals(const Object& other) const override;
        int32 getHashCode(int32 size) const override;
    };
    class SnapshotFolder : public Object {
    public:
        Url location;
        std::vector<AutoPtr<SnapshotEntry>> entries;
        SnapshotEntry* find(const UID& cid) const;
    };

private:
    std::vector<AutoPtr<SnapshotFolder>> folders;
    ObjectHashTable index;

    SnapshotEntry* lookup(const UID& cid) const;
    SnapshotFolder* findFolder(const Url& location) const;
    static Url snapshotsRoot();
    static bool writeImage(IImage& image, const Url& folder, const String& fileName);
    static void writeIndex(const SnapshotFolder& folder);
    static void signalChanged(const UID& cid);
};

}  // namespace Quorix
