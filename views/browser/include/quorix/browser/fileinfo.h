// The panes that tell what a focused location is. FilePreviewComponent (the file browser's
// child "Preview") asks the FileInfoRegistry for an information component per location and
// keeps it while it accepts the next one. The components publish their facts as parameters
// that the skin's forms "<scope>/<info class>" show: StandardFileInfo (name, path, kind, size,
// date), VolumeInfoComponent (the volume's label, used and free space) and PackageVolumeInfo
// (a mounted package's vendor, description, copyright and website).
//
// A form's Label named after a string parameter shows that parameter's text, and a Slider or
// View named after a float parameter gets its value as its "value" attribute; the component
// writes them into the view it made whenever its facts change.
#pragma once

#include "quorix/component/component.h"
#include "quorix/gui/gui.h"
#include "quorix/object/url.h"

#include <functional>
#include <vector>

namespace Quorix {

struct IView;

// Tells its owner when the view it watches goes (the view holds it as its delegate and passes
// every event on to its own handling).
class ViewWatch;

struct IFileInfoComponent : IUnknown {
    QUORIX_DECLARE_IID(0xB9D20C13, 0x6EDC, 0x4E10, 0x96, 0x98, 0xDE, 0x74, 0x70, 0xE3, 0x0C, 0xB2)

    // Shows the location; false when this component does not handle it.
    virtual bool setFile(const IUrl& url) = 0;
    // Only the registry's default pane, which is replaced for every new location.
    virtual bool isDefault() = 0;
    virtual bool setIconAndTitle(IImage* icon, const String& title) = 0;
    virtual bool getAttribute(String& out, const CString& id) = 0;

protected:
    ~IFileInfoComponent() = default;
};

class FileInfoComponent : public Component, public IFileInfoComponent {
public:
    DECLARE_CLASS(FileInfoComponent, Component)

    enum Tags : int32 { kFileIcon = 1 };

    explicit FileInfoComponent(const String& name = String(), const CString& infoClass = CString());
    // The facts; no view.
    FileInfoComponent(const FileInfoComponent& other);
    ~FileInfoComponent() override;

    const MutableCString& getInfoClass() const { return infoClass; }
    const MutableCString& getFormScope() const { return formScope; }
    // Replaces the scope unless the current one is empty.
    virtual void setFormScope(const CString& scope);
    // "<scope>/<info class>", the info class alone without a scope.
    MutableCString getFormName() const;
    // The theme the form comes from (null: the component's theme); not counted, it outlives
    // the component.
    void setFormTheme(IUnknown* theme) { formTheme = theme; }

    // The text of a string parameter, the value of a number or toggle (for views and tests).
    String getText(const CString& name);
    double getNumber(const CString& name);
    IImage* getIcon();

    // The facts changed: "propertyChanged" to the observers and the view made updated.
    void publish();

    QUORIX_UNKNOWN_FORWARD(Component)

    // IFileInfoComponent: none handled here.
    bool setFile(const IUrl&) override { return false; }
    bool isDefault() override { return false; }
    bool setIconAndTitle(IImage*, const String&) override { return false; }
    bool getAttribute(String&, const CString&) override { return false; }

    // IViewFactory: "FileInfo", the form of getFormName with this component as controller.
    IView* createView(const CString& name, const Variant& data, const Rect& bounds) override;

protected:
    MutableCString infoClass;
    MutableCString formScope;
    IUnknown* formTheme = nullptr;
    IView* view = nullptr;  // the view made last; not counted (forgotten when it goes)
    ViewWatch* viewWatch = nullptr;  // held by the view

    void setText(int32 tag, const String& text);
    void setNumber(int32 tag, double value);
    void fillView(IView& target);
};

class StandardFileInfo : public FileInfoComponent {
public:
    DECLARE_CLASS(StandardFileInfo, FileInfoComponent)

    enum Tags : int32 { kFileName = 10, kFullPath = 11, kFileType = 12, kFileSize = 13, kDateModified = 14 };

    StandardFileInfo();

    bool setFile(const IUrl& url) override;
    bool setIconAndTitle(IImage* icon, const String& title) override;
    // "fileInfo1": the kind, empty for a folder.
    bool getAttribute(String& out, const CString& id) override;

protected:
    StandardFileInfo(const String& name, const CString& infoClass);
};

// The registry's fallback: replaced for every new location.
class DefaultFileInfo : public StandardFileInfo {
public:
    bool isDefault() override { return true; }
};

class VolumeInfoComponent : public StandardFileInfo {
public:
    DECLARE_CLASS(VolumeInfoComponent, StandardFileInfo)

    enum Tags : int32 {
        kVolumeLabel = 100,
        kSpaceUsed = 101,     // percent
        kSpaceNotUsed = 102,  // percent
        kSpaceFree = 103,
        kTotalSize = 104,
        kTimeFree = 105
    };

    VolumeInfoComponent();

    // A volume's location, or a folder where a volume is mounted.
    virtual bool canHandle(const IUrl& url);
    // Reads the volume again; one that cannot be read keeps the last values.
    virtual void updateVolume();

    // A location on a volume whose own folder went shows its nearest existing folder above.
    bool setFile(const IUrl& url) override;
    // IObject: "isLocal".
    bool getProperty(Variant& value, const CString& path) override;

    const Url& getLocation() const { return location; }

protected:
    VolumeInfoComponent(const String& name, const CString& infoClass);
    Url location;
    int32 volumeType = 0;
};

class PackageVolumeInfo : public VolumeInfoComponent {
public:
    DECLARE_CLASS(PackageVolumeInfo, VolumeInfoComponent)

    enum Tags : int32 { kVendor = 200, kDescription = 201, kCopyright = 202, kWebsite = 203 };

    PackageVolumeInfo();

    bool canHandle(const IUrl& url) override;
    // The package's own icon stays.
    bool setIconAndTitle(IImage*, const String&) override { return false; }
    // The volume facts, then the package's "metainfo.xml" (empty texts when it cannot be read).
    void updateVolume() override;
};

// Which component shows a location: the factories in the order added (those marked local
// only for native locations), else a volume or package pane by the location's kind, else the
// default pane. Lives until the end of the program.
class FileInfoRegistry {
public:
    using Factory = std::function<AutoPtr<IFileInfoComponent>(const IUrl& url)>;

    static FileInfoRegistry& instance();

    void addFactory(Factory factory, bool localOnly);
    // A new component that shows url (never null).
    AutoPtr<IFileInfoComponent> createInfo(const IUrl& url);

private:
    struct Entry {
        Factory factory;
        bool localOnly;
    };
    std::vector<Entry> entries;
};

class FilePreviewComponent : public Component {
public:
    DECLARE_CLASS(FilePreviewComponent, Component)

    enum Tags : int32 { kFileInfo1 = 0x496E6631, kFileInfo2 = 0x496E6632 };  // 'Inf1', 'Inf2'

    explicit FilePreviewComponent(const String& name = String(), const CString& formScope = CString());
    // The location shown and the mode; no frame view, no component, a subscription of its own.
    FilePreviewComponent(const FilePreviewComponent& other);
    ~FilePreviewComponent() override;

    // Shows the location (an empty one: nothing).
    virtual void setFile(const IUrl& url, IImage* icon, const String& title);
    // Parameter mode: the pane keeps its component without a frame view and fills "fileInfo1"
    // and "fileInfo2" from it.
    void publishParameters();
    bool isParameterMode() const { return parameterMode; }

    const Url& getUrl() const { return url; }
    const String& getFileTitle() const { return title; }
    // The component shown (null when none).
    IFileInfoComponent* getInfo();
    IView* getFrameView() const { return frameView; }
    // The theme the information components' forms come from (null: their own); not counted.
    void setFormTheme(IUnknown* theme) { formTheme = theme; }

    // IViewFactory: "FileInfoFrame".
    IView* createView(const CString& name, const Variant& data, const Rect& bounds) override;
    // IObserver: "ReleaseFile" on "Quorix.FileSystem".
    void notify(ISubject* subject, const IMessage& message) override;

protected:
    virtual AutoPtr<IFileInfoComponent> createInfo();
    virtual bool updateInfo(IFileInfoComponent* component);
    virtual void onFileReleased(const IUrl& released);

private:
    MutableCString formScope;
    IUnknown* formTheme = nullptr;
    Url url;
    AutoPtr<IImage> icon;
    String title;
    IView* frameView = nullptr;  // not counted (forgotten when it goes)
    ViewWatch* frameWatch = nullptr;  // held by the frame view
    bool parameterMode = false;
    AutoPtr<IFileInfoComponent> info;  // the component shown

    void showCurrent();
};

}  // namespace Quorix
