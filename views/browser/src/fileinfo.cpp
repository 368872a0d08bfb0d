// The information panes of locations and the preview pane that shows them.
#include "quorix/browser/fileinfo.h"

#include "quorix/browser/fileicons.h"
#include "quorix/browser/volumeinfo.h"
#include "quorix/gui/gui.h"
#include "quorix/gui/view.h"
#include "quorix/object/datetime.h"
#include "quorix/object/formatter.h"
#include "quorix/object/identifiers.h"
#include "quorix/object/localized.h"
#include "quorix/object/message.h"
#include "quorix/object/signals.h"
#include "quorix/params/objectparams.h"
#include "quorix/params/parameter.h"
#include "quorix/storage/packageinfo.h"

#include <cstdio>

namespace Quorix {

// Shows information about a location in a pane. FilePreviewComponent holds the current location
// and a frame view, and gets a matching info component from FileInfoRegistry. The info component
// fills its parameters in setFile, creates a view from a theme form, and writes the parameters
// into the labels that bear their names. Views can go before the components that point to them, so
// a ViewWatch attached to a view resets those pointers. Calling setFile again reuses the info
// component when it isn't the default one and accepts the new location.
DEFINE_CLASS(FileInfoComponent, Component)
DEFINE_CLASS(StandardFileInfo, FileInfoComponent)
DEFINE_CLASS(VolumeInfoComponent, StandardFileInfo)
DEFINE_CLASS(PackageVolumeInfo, VolumeInfoComponent)
DEFINE_CLASS(FilePreviewComponent, Component)

namespace {

LocalizedString kFolderText("FileInfo", "Folder");

const CString kPropertyChanged("propertyChanged");
const CString kFileInfoFrame("FileInfoFrame");
const CString kFileInfoView("FileInfo");

// Zero and negative sizes give an empty text, so an unknown volume size shows nothing.
String byteSizeText(int64 bytes) {
    return bytes > 0 ? printByteSize(Variant(double(bytes))) : String();
}

}  // namespace

// A view delegate whose destruction tells that its view is gone. The view holds the delegate, so
// when the view drops it, the destructor runs the callback. An owner that goes earlier, or no
// longer cares for the view, must call cancel, because the callback refers to the owner.
class ViewWatch : public Unknown, public IViewDelegate {
public:
    ViewWatch(IView* host, std::function<void()> gone) : host(host), gone(std::move(gone)) {}
    ~ViewWatch() override {
        if (gone)
            gone();
    }
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IViewDelegate)
        return Unknown::queryInterface(iid, object);
    }
    // As the delegate receives the view's events, it passes them on to the view's default
    // handling; without this the view would not react to them.
    bool onEvent(GUIEvent& event) override { return host->handleEventDefault(event); }
    // The owner goes first.
    void cancel() { gone = nullptr; }

    // Watches view (which must have no delegate of its own yet); gone runs when it goes. The
    // view holds the watch.
    static ViewWatch* install(IView* view, std::function<void()> gone) {
        // Null means that the view can't take a delegate or already has one, which must not be
        // replaced.
        auto host = queryBorrowed<IViewDelegateHost>(view);
        if (!host || host->getDelegate())
            return nullptr;
        auto watch = adopt(new ViewWatch(view, std::move(gone)));
        host->setDelegate(watch.get());
        // The local reference ends here, and the returned pointer is borrowed: it is valid while
        // the view keeps the watch, which is why the callbacks clear it.
        return watch.get();
    }

private:
    // Not a counted reference: view and delegate would otherwise hold each other and neither would
    // ever go.
    IView* host;  // the view that holds this delegate
    std::function<void()> gone;
};

// FileInfoComponent

tresult FileInfoComponent::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IFileInfoComponent)
    return Component::queryInterface(iid, object);
}

FileInfoComponent::FileInfoComponent(const String& name, const CString& infoClass)
    : Component(name), infoClass(infoClass), formScope("Quorix") {
    parameters.setController(this);
    parameters.addImage("fileIcon", kFileIcon);
}

FileInfoComponent::FileInfoComponent(const FileInfoComponent& other)
    : Component(other), infoClass(other.infoClass), formScope(other.formScope) {
    parameters.setController(this);
}

FileInfoComponent::~FileInfoComponent() {
    // The view may outlive this component, and its callback would then write into a destroyed
    // object.
    if (viewWatch)
        viewWatch->cancel();
}

// An empty scope is permanent: a component created without one keeps the plain class name as its
// form name.
void FileInfoComponent::setFormScope(const CString& scope) {
    if (!formScope.isEmpty())
        formScope = scope;
}

// With scope "Quorix" and class "StandardFileInfo" the form is "Quorix/StandardFileInfo".
MutableCString FileInfoComponent::getFormName() const {
    if (formScope.isEmpty())
        return infoClass;
    MutableCString name(formScope);
    name.append("/").append(infoClass.text());
    return name;
}

// A name without a parameter is no error; the result is then the text of an empty Variant.
String FileInfoComponent::getText(const CString& name) {
    Variant value;
    if (IParameter* parameter = parameters.findParameter(name))
        parameter->getValue(value);
    return value.asString();
}

double FileInfoComponent::getNumber(const CString& name) {
    Variant value;
    if (IParameter* parameter = parameters.findParameter(name))
        parameter->getValue(value);
    return value.asDouble();
}

IImage* FileInfoComponent::getIcon() {
    auto provider = queryBorrowed<IImageProvider>(parameters.getParameterByTag(kFileIcon));
    return provider ? provider->getImage() : nullptr;
}

// Changes the parameter only. Labels in an existing view follow when publish is called, and a tag
// without a parameter is ignored.
void FileInfoComponent::setText(int32 tag, const String& text) {
    if (IParameter* parameter = parameters.getParameterByTag(tag))
        parameter->setValue(Variant(text), false);
}

void FileInfoComponent::setNumber(int32 tag, double value) {
    if (IParameter* parameter = parameters.getParameterByTag(tag))
        parameter->setValue(Variant(value), false);
}

// To be called after all parameters are set: it announces the change and then refills the view, if
// there is one.
void FileInfoComponent::publish() {
    signal(Message(kPropertyChanged));
    if (view)
        fillView(*view);
}

// Labels named after a parameter show it: a text as it is, a share as a whole percentage.
void FileInfoComponent::fillView(IView& target) {
    Variant name;
    if (target.getAttribute(name, kViewName) && !name.asString().isEmpty()) {
        const MutableCString id(name.asString(), Encoding::kUTF8);
        // A view whose name matches no parameter keeps its own title, so fixed captions in the
        // form are left alone.
        if (IParameter* parameter = parameters.findParameter(id)) {
            Variant value;
            parameter->getValue(value);
            if (parameter->getType() == ParamType::kString) {
                target.setAttribute(kViewTitle, Variant(value.asString()));
                target.invalidate(Rect());
            } else if (parameter->getType() == ParamType::kFloat) {
                char text[32];
                // The value is already on the percent scale: 42.4 is shown as "42 %".
                std::snprintf(text, sizeof text, "%.0f %%", value.asDouble());
                target.setAttribute(kViewTitle, Variant(String::fromASCII(text)));
                target.invalidate(Rect());
            }
        }
    }
    // Goes through the whole tree, so labels may lie at any depth of the form.
    for (int32 i = 0; i < target.countChildren(); i++)
        if (IView* child = target.getChild(i))
            fillView(*child);
}

IView* FileInfoComponent::createView(const CString& name, const Variant&, const Rect& bounds) {
    if (name != kFileInfoView)
        return nullptr;
    // A theme set for the form takes precedence over the component's own.
    auto theme = queryBorrowed<ITheme>(formTheme ? formTheme : getTheme());
    if (!theme)
        return nullptr;
    IView* made = theme->createView(getFormName(), asUnknown());
    if (!made)
        return nullptr;
    // With empty bounds the view keeps the size the form gave it.
    if (bounds.getWidth() > 0 && bounds.getHeight() > 0)
        made->setSize(bounds, false);
    // The earlier view may still exist. Its watch is cancelled so that its end can't reset the
    // pointers that now belong to the new view.
    if (viewWatch)
        viewWatch->cancel();
    // Without a watch the view is not kept: nothing would tell when it goes.
    viewWatch = ViewWatch::install(made, [this] {
        view = nullptr;
        viewWatch = nullptr;
    });
    view = viewWatch ? made : nullptr;
    // Filled even when there is no watch; such a view shows the present values but is not
    // refreshed by publish.
    fillView(*made);
    return made;
}

// StandardFileInfo

StandardFileInfo::StandardFileInfo() : StandardFileInfo(String::fromASCII("StandardFileInfo"), "StandardFileInfo") {}

// The names are the link to the form, since fillView looks for labels named like these parameters.
StandardFileInfo::StandardFileInfo(const String& name, const CString& infoClass) : FileInfoComponent(name, infoClass) {
    parameters.addString("fileName", kFileName);
    parameters.addString("fullPath", kFullPath);
    parameters.addString("fileType", kFileType);
    parameters.addString("fileSize", kFileSize);
    parameters.addString("dateModified", kDateModified);
}

bool StandardFileInfo::setFile(const IUrl& url) {
    String fileName;
    url.getName(fileName, false);
    String fullPath;
    GetFileManager()->getDisplayString(fullPath, url, 1);
    String fileType, fileSize, dateModified;
    if (url.getType() == IUrl::kFolder) {
        fileType = kFolderText.getText();
        if (fileName.isEmpty()) {
            // A root: the path before its last "/".
            const String& path = url.getPath();
            int32 slash = -1;
            for (int32 i = 0; i < path.length(); i++)
                if (path.at(i) == '/')
                    slash = i;
            // "C:/" becomes "C:". For "/" the slash is at 0 and the path is kept whole, as the
            // name would otherwise be empty.
            fileName = slash > 0 ? path.subString(0, slash) : path;
        }
    } else {
        fileType = url.getFileType().description;
        FileInfo info;
        // If the file can't be queried, size and date stay empty and the rest is still shown.
        if (GetFileSystem()->getFileInfo(info, url)) {
            // A size of 0 is printed here; only a negative one counts as unknown.
            fileSize = info.fileSize >= 0 ? printByteSize(Variant(double(info.fileSize))) : String();
            dateModified = formatDateTime(info.modified, DateTimeFlags::kDate | DateTimeFlags::kTime);
        }
    }
    if (FileIcons* icons = FileIcons::instance())
        if (auto provider = queryBorrowed<IImageProvider>(parameters.getParameterByTag(kFileIcon))) {
            // getIcon hands over a reference, which adopt releases after the provider has been
            // given the image.
            auto image = adopt(icons->getIcon(url, 0));
            provider->setImage(image.get(), false);
        }
    // All five are written even when empty, so nothing of the previous location remains.
    setText(kFileName, fileName);
    setText(kFullPath, fullPath);
    setText(kFileType, fileType);
    setText(kFileSize, fileSize);
    setText(kDateModified, dateModified);
    return true;
}

// Belongs after setFile, which writes the same icon and name. A null icon or an empty title leaves
// what setFile found.
bool StandardFileInfo::setIconAndTitle(IImage* icon, const String& title) {
    if (icon)
        if (auto provider = queryBorrowed<IImageProvider>(parameters.getParameterByTag(kFileIcon)))
            provider->setImage(icon, false);
    if (!title.isEmpty())
        setText(kFileName, title);
    return true;
}

bool StandardFileInfo::getAttribute(String& out, const CString& id) {
    if (id != CString("fileInfo1"))
        return false;
    out = getText("fileType");
    // "Folder" says too little for the short info line, so folders give an empty text but still
    // count as answered.
    if (out == kFolderText.getText())
        out = String();
    return true;
}

// VolumeInfoComponent

VolumeInfoComponent::VolumeInfoComponent() : VolumeInfoComponent(String::fromASCII("VolumeFileInfo"), "VolumeFileInfo") {}

VolumeInfoComponent::VolumeInfoComponent(const String& name, const CString& infoClass) : StandardFileInfo(name, infoClass) {
    // The two shares run from 0 to 100, so that fillView can print them as percentages directly.
    parameters.addString("volumeLabel", kVolumeLabel);
    parameters.addFloat(0., 100., "spaceUsed", kSpaceUsed);
    parameters.addFloat(0., 100., "spaceNotUsed", kSpaceNotUsed);
    parameters.addString("spaceFree", kSpaceFree);
    parameters.addString("totalSize", kTotalSize);
    parameters.addString("timeFree", kTimeFree);
}

namespace {

// A native folder where a volume is mounted (other than the root, which is the computer).
bool isMountPoint(const IUrl& url) {
    if (!url.isNativePath() || url.getType() != IUrl::kFolder || url.getPath().isEmpty())
        return false;
    AutoPtr<IFileIterator> volumes = adopt(GetFileSystem()->newVolumeIterator());
    if (!volumes)
        return false;
    Url mount;
    // Compares with each mounted volume in turn and stops at the first that matches.
    while (volumes->next(mount))
        if (mount.isEqualUrl(url, true))
            return true;
    return false;
}

}  // namespace

bool VolumeInfoComponent::canHandle(const IUrl& url) {
    return getUrlKind(url) == kVolumeUrl || isMountPoint(url);
}

// Returns false for a location that is no volume, which lets the caller choose another component.
// PackageVolumeInfo brings its own canHandle and updateVolume for the steps that differ.
bool VolumeInfoComponent::setFile(const IUrl& url) {
    if (!canHandle(url))
        return false;
    location.assign(url);
    // Climbs to the nearest folder that exists, or as far as ascend goes, so location can differ
    // from the url passed in.
    while (!GetFileSystem()->fileExists(location) && location.ascend()) {
    }
    StandardFileInfo::setFile(location);
    updateVolume();
    // Comes last, when the file parameters and the volume parameters are both up to date.
    publish();
    return true;
}

void VolumeInfoComponent::updateVolume() {
    if (location.isEmpty())
        return;
    VolumeInfo volume;
    // If the volume can't be queried, the parameters and volumeType keep their earlier values.
    if (!GetFileSystem()->getVolumeInfo(volume, location))
        return;
    volumeType = volume.type;
    const double used = volume.usedShare();
    String label;
    getVolumeTitle(label, location, volume);
    setText(kVolumeLabel, label);
    // The used share is a fraction of the parameter's range: 0.25 sets spaceUsed to 25 and
    // spaceNotUsed to 75.
    if (IParameter* parameter = parameters.getParameterByTag(kSpaceUsed))
        parameter->setNormalized(float(used), false);
    if (IParameter* parameter = parameters.getParameterByTag(kSpaceNotUsed))
        parameter->setNormalized(float(1. - used), false);
    setText(kSpaceFree, byteSizeText(volume.freeSize));
    setText(kTotalSize, byteSizeText(volume.totalSize));
}

// Answers from the type found by the last successful updateVolume; other names go to the base
// class.
bool VolumeInfoComponent::getProperty(Variant& value, const CString& path) {
    if (path == CString("isLocal")) {
        value = int32(volumeType == VolumeInfo::kLocal ? 1 : 0);
        return true;
    }
    return StandardFileInfo::getProperty(value, path);
}

// PackageVolumeInfo

PackageVolumeInfo::PackageVolumeInfo() : VolumeInfoComponent(String::fromASCII("PackageVolumeInfo"), "PackageVolumeInfo") {
    parameters.addString("vendor", kVendor);
    parameters.addString("description", kDescription);
    parameters.addString("copyright", kCopyright);
    parameters.addString("website", kWebsite);
}

bool PackageVolumeInfo::canHandle(const IUrl& url) {
    return getUrlKind(url) == kPackageVolumeUrl;
}

void PackageVolumeInfo::updateVolume() {
    VolumeInfoComponent::updateVolume();
    // These start empty and are written at the end in every case, so a package that isn't mounted
    // or has no readable info clears the fields.
    String vendor, description, copyright, website;
    if (IPackageHandler* handler = GetPackageHandler()) {
        // The host name of the location names the mounted package.
        AutoPtr<IPackage> package = adopt(handler->getMountedPackage(location.getHostName()));
        if (package) {
            auto archive = adopt(new ArchiveHandler(package.get(), CString()));
            auto info = adopt(new PackageInfo);
            if (info->loadFrom(*archive)) {
                vendor = info->getString("Package:Vendor");
                description = info->getString("Package:Description");
                copyright = info->getString("Package:Copyright");
                website = info->getString("Package:Website");
            }
        }
    }
    setText(kVendor, vendor);
    setText(kDescription, description);
    setText(kCopyright, copyright);
    setText(kWebsite, website);
}

// FileInfoRegistry

FileInfoRegistry& FileInfoRegistry::instance() {
    static FileInfoRegistry registry;
    return registry;
}

// Order matters: createInfo takes the component of the first factory that returns one. With
// localOnly the factory is not asked about locations that aren't local files.
void FileInfoRegistry::addFactory(Factory factory, bool localOnly) {
    entries.push_back({std::move(factory), localOnly});
}

// Registered factories come before the built-in volume and package components. The result is not
// null, because DefaultFileInfo takes whatever is left.
AutoPtr<IFileInfoComponent> FileInfoRegistry::createInfo(const IUrl& url) {
    const bool local = GetFileSystem()->isLocalFile(url);
    for (const Entry& entry : entries) {
        if (entry.localOnly && !local)
            continue;
        if (AutoPtr<IFileInfoComponent> made = entry.factory(url))
            return made;
    }
    AutoPtr<IFileInfoComponent> made;
    const UrlKind kind = getUrlKind(url);
    if (kind == kVolumeUrl || isMountPoint(url))
        made = adopt<IFileInfoComponent>(new VolumeInfoComponent);
    else if (kind == kPackageVolumeUrl)
        made = adopt<IFileInfoComponent>(new PackageVolumeInfo);
    // Also reached when the chosen component refuses the location, as VolumeInfoComponent does if
    // canHandle says no.
    if (!made || !made->setFile(url)) {
        made = adopt<IFileInfoComponent>(new DefaultFileInfo);
        made->setFile(url);
    }
    return made;
}

// FilePreviewComponent

FilePreviewComponent::FilePreviewComponent(const String& name, const CString& scope)
    : Component(name), formScope(scope.isEmpty() ? CString("Quorix") : scope) {
    parameters.setController(this);
    parameters.addString("fileInfo1", kFileInfo1);
    parameters.addString("fileInfo2", kFileInfo2);
    // Needed for the release message handled in notify. The copy constructor registers as well,
    // and the destructor removes the observer.
    addSignalObserver(Signals::kFileSystem, asObserver());
}

FilePreviewComponent::FilePreviewComponent(const FilePreviewComponent& other)
    : Component(other), formScope(other.formScope), url(other.url), icon(other.icon), title(other.title),
      parameterMode(other.parameterMode) {
    parameters.setController(this);
    addSignalObserver(Signals::kFileSystem, asObserver());
}

FilePreviewComponent::~FilePreviewComponent() {
    removeSignalObserver(Signals::kFileSystem, asObserver());
    if (frameWatch)
        frameWatch->cancel();
}

IFileInfoComponent* FilePreviewComponent::getInfo() {
    return info.get();
}

// From here on setFile works without a frame too, because fileInfo1 and fileInfo2 have to follow
// the location.
void FilePreviewComponent::publishParameters() {
    parameterMode = true;
}

void FilePreviewComponent::setFile(const IUrl& location, IImage* newIcon, const String& newTitle) {
    url.assign(location);
    icon = share(newIcon);
    title = newTitle;
    // With neither a frame nor published parameters the values are only stored; createView shows
    // them later through showCurrent.
    if (!parameterMode && !frameView)
        return;
    showCurrent();
}

bool FilePreviewComponent::updateInfo(IFileInfoComponent* component) {
    // False tells showCurrent that the component doesn't fit the new location and has to be
    // replaced.
    if (!component->setFile(url))
        return false;
    component->setIconAndTitle(icon.get(), title);
    return true;
}

AutoPtr<IFileInfoComponent> FilePreviewComponent::createInfo() {
    if (url.getProtocol().isEmpty() && url.getHostName().isEmpty() && url.getPath().isEmpty())
        return nullptr;
    AutoPtr<IFileInfoComponent> made = FileInfoRegistry::instance().createInfo(url);
    made->setIconAndTitle(icon.get(), title);
    if (auto* component = dynamic_cast<FileInfoComponent*>(made.get())) {
        // Scope and theme must be set before showCurrent asks for the view, since they decide
        // which form is created. Components not derived from FileInfoComponent don't receive them.
        component->setFormScope(formScope);
        component->setFormTheme(formTheme);
    }
    return made;
}

void FilePreviewComponent::showCurrent() {
    if (url.isEmpty()) {
        // Nothing to show: the pane holds nothing of the last location.
        if (frameView)
            while (frameView->countChildren() > 0)
                frameView->removeChild(frameView->getChild(0));
        info = nullptr;
    } else if (info && !info->isDefault() && updateInfo(info.get())) {
        // The component is kept, and its view with it. Publishing again is needed because the icon
        // and title were set after setFile.
        if (auto* component = dynamic_cast<FileInfoComponent*>(info.get()))
            component->publish();
    } else {
        // The old info's view leaves the frame before the info itself is replaced.
        if (frameView)
            while (frameView->countChildren() > 0)
                frameView->removeChild(frameView->getChild(0));
        info = createInfo();
        if (frameView && info)
            if (auto factory = queryBorrowed<IViewFactory>(info.get())) {
                // The child is placed in the frame's own coordinates, hence the origin 0, 0.
                const Rect frame = frameView->getSize();
                AutoPtr<IView> view = adopt(factory->createView(kFileInfoView, Variant(),
                                                                {0, 0, frame.getWidth(), frame.getHeight()}));
                if (view)
                    frameView->addChild(view.get());
            }
    }
    if (parameterMode) {
        // Both texts start empty, so parameters that the info doesn't answer, or that have no
        // info, are cleared.
        String first, second;
        if (info) {
            info->getAttribute(first, "fileInfo1");
            info->getAttribute(second, "fileInfo2");
        }
        parameters.getParameterByTag(kFileInfo1)->setValue(Variant(first), false);
        parameters.getParameterByTag(kFileInfo2)->setValue(Variant(second), false);
    }
}

IView* FilePreviewComponent::createView(const CString& name, const Variant&, const Rect& bounds) {
    if (name != kFileInfoFrame)
        return nullptr;
    AutoPtr<IView> view = adopt(CreateView(bounds));
    if (!view)
        return nullptr;
    // An earlier frame may go later; its callback would otherwise reset the pointers of the new
    // frame.
    if (frameWatch)
        frameWatch->cancel();
    frameWatch = ViewWatch::install(view.get(), [this] {
        frameView = nullptr;
        frameWatch = nullptr;
        info = nullptr;
    });
    if (!frameWatch)
        return nullptr;
    // Must be set before showCurrent, which adds the info's view to it.
    frameView = view.get();
    info = nullptr;  // the new frame gets a view of its own
    showCurrent();
    return view.detach();
}

// When the shown file is to be released, the pane switches to an empty location, and showCurrent
// then drops the view and the info. Other locations are ignored.
void FilePreviewComponent::onFileReleased(const IUrl& released) {
    if (!url.isEmpty() && url.isEqualUrl(released, true)) {
        Url nothing;
        setFile(nothing, nullptr, String());
    }
}

void FilePreviewComponent::notify(ISubject* subject, const IMessage& message) {
    // Release messages end here, even without a usable url; all others go to the base class.
    if (message.getID() == Signals::kReleaseFile) {
        if (message.getArgCount() > 0)
            if (auto released = queryInterfacePtr<IUrl>(message.getArg(0).objectValue()))
                onFileReleased(*released);
        return;
    }
    Component::notify(subject, message);
}

}  // namespace Quorix
