// ServerDescription: what the program knows of one server that the device network announced:
// who it is (id, address, host, port), what it is (name, version, category, class id, flags)
// and how to recognise it again (persistent id). Stored as attributes; itemKey is never
// stored.
#pragma once

#include "nembra/nembranet.h"
#include "quorix/object/object.h"

namespace Quorix {

// How other components read a description.
struct IServerDescription : IUnknown {
    QUORIX_DECLARE_IID(0x7C1D4A26, 0x2E8B, 0x4F63, 0x9A, 0x41, 0x5D, 0x0E, 0x73, 0xB2, 0x18, 0xC4)

    virtual const String& getName() const = 0;
    virtual const String& getVersion() const = 0;
    virtual const String& getCategory() const = 0;
    virtual const String& getHostAddress() const = 0;
    virtual int32 getServerId() const = 0;
    virtual int32 getFlags() const = 0;
    virtual int32 getInterfaceType() const = 0;  // flags & 15
    virtual const String& getPersistentId() const = 0;
    virtual int32 getServerContext() const = 0;
    virtual const UID& getClassId() const = 0;

protected:
    ~IServerDescription() = default;
};

class ServerDescription : public Object, public IServerDescription {
public:
    DECLARE_CLASS(ServerDescription, Object)

    // Server contexts the program gives a meaning (the device network assigns them).
    static constexpr int32 kContextRemote = 0;
    static constexpr int32 kContextThisProgram = 2;
    // Flag bits.
    static constexpr int32 kInterfaceTypeMask = 0xF;
    static constexpr int32 kMidiExtensions = 0x100;
    static constexpr int32 kWideArea = 0x1000;

    ServerDescription() = default;
    ServerDescription(const ServerDescription& other) = default;

    int32 serverId = 0;
    int32 serverContext = 0;
    String hostAddress;
    String hostName;
    uint16 port = 0;
    String name;
    String version;
    String category;
    UID classId;
    int32 flags = 0;
    String itemKey;  // made when the server is first announced; names its item
    String persistentId;

    // Name and version from the service name ("Name/Version", split at the last "/"),
    // category, class id (left alone when its text does not read), persistent id and flags.
    void fillFromService(const Nembra::ServiceRecord& record);
    bool isRemote() const { return serverContext == kContextRemote; }

    // Object: equal in every field but hostName and itemKey (texts case-sensitive).
    bool equals(const Object& other) const override;
    bool load(const Storage& storage) override;
    using Object::save;
    bool save(const Storage& storage) const override;

    // IServerDescription
    const String& getName() const override { return name; }
    const String& getVersion() const override { return version; }
    const String& getCategory() const override { return category; }
    const String& getHostAddress() const override { return hostAddress; }
    int32 getServerId() const override { return serverId; }
    int32 getFlags() const override { return flags; }
    int32 getInterfaceType() const override { return flags & kInterfaceTypeMask; }
    const String& getPersistentId() const override { return persistentId; }
    int32 getServerContext() const override { return serverContext; }
    const UID& getClassId() const override { return classId; }

    // IUnknown: IServerDescription, then Object's interfaces.
    QUORIX_UNKNOWN_FORWARD(Object)
};

// Keys of the class attributes that device classes carry.
namespace DeviceAttribute {
inline constexpr char kFamilyTabId[] = "Device:FamilyTabID";    // text: shared window place
inline constexpr char kCascadable[] = "Device:Cascadable";      // int: behind a master device
inline constexpr char kFamilyDisplayName[] = "Device:FamilyDisplayName";
inline constexpr char kClassVisibility[] = "Device:ClassVisibility";
inline constexpr char kLegacyDevice[] = "Device:LegacyDevice";
inline constexpr char kAVDECCEnabled[] = "Device:AVDECCEnabled";
inline constexpr char kClassRevision[] = "Class:Revision";
}  // namespace DeviceAttribute

}  // namespace Quorix
