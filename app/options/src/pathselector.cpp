// The folder selector component.
#include "tessaly/options/pathselector.h"
#include "tessaly/options/guiservices.h"
#include "quorix/storage/asyncoperation.h"
#include "quorix/storage/objectconverter.h"
#include "quorix/object/signals.h"

namespace Tessaly {

DEFINE_CLASS_RECORD(PathSelector, Component, nullptr, CLASS_CREATE_FUNCTION(PathSelector), false)

namespace {

// Waits for the folder dialog; keeps the selector and the dialog until it has answered, then
// lets go of them (the dialog may keep its operation, and the operation this step).
class FolderAnswer : public Object, public IAsyncCompletionHandler {
public:
    FolderAnswer(PathSelector& selector, IFolderSelector& dialog) : selector(share(&selector)), dialog(share(&dialog)) {}

    void onCompleted(IAsyncOperation& operation) override {
        AutoPtr<PathSelector> answered = std::move(selector);
        AutoPtr<IFolderSelector> chooser = std::move(dialog);
        if (answered && chooser)
            answered->folderChosen(operation, *chooser);
    }

    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IAsyncCompletionHandler)
        return Object::queryInterface(iid, object);
    }
    QUORIX_RETAIN_RELEASE_FORWARD(Object)

private:
    AutoPtr<PathSelector> selector;
    AutoPtr<IFolderSelector> dialog;
};

}  // namespace

PathSelector::PathSelector(const String& name)
    : Component(name.isEmpty() ? String::fromASCII("PathSelector") : name), path(adopt(new Url)) {
    parameters.addString("pathString", kPathStringTag);
    parameters.addParam("selectPath", kSelectPathTag);
}

void PathSelector::setPath(const IUrl& url) {
    path->assign(url);
    String text;
    GetFileManager()->getDisplayString(text, *path, 0);
    if (IParameter* shown = parameters.getParameterByTag(kPathStringTag))
        shown->fromString(text, false);
    signal(Message("changed"));
}

void PathSelector::setEnabled(bool enabled) {
    if (IParameter* select = parameters.getParameterByTag(kSelectPathTag))
        select->enable(enabled);
}

void PathSelector::runSelector(bool deferred) {
    if (deferred) {
        postMessage(asObserver(), adopt(new Message("runSelector")), 0);
        return;
    }
    // Without a folder dialog, or one that cannot run without blocking, nothing is chosen.
    AutoPtr<IFolderSelector> dialog = createFolderSelector();
    if (!dialog)
        return;
    dialog->setFolder(*path);
    AutoPtr<IAsyncOperation> operation = adopt(dialog->runAsync(String(), nullptr));
    if (!operation)
        return;
    auto answer = adopt(new FolderAnswer(*this, *dialog));
    operation->setCompletionHandler(answer.get());
}

void PathSelector::folderChosen(IAsyncOperation& operation, IFolderSelector& dialog) {
    Variant result;
    operation.getResult(result);
    if (!(result.isInt() || result.isFloat()) || result.asLargeInt() == 0)
        return;
    if (IUrl* folder = dialog.getFolder())
        setPath(*folder);
}

bool PathSelector::paramChanged(IParameter* param) {
    if (param && param->getTag() == kSelectPathTag)
        runSelector(false);
    return true;
}

void PathSelector::notify(ISubject*, const IMessage& message) {
    if (isMessageID(message, "runSelector"))
        runSelector(false);
}

IUnknown* PathSelector::getObject(const CString& name, const UID& iid) {
    if (name == CString("DataTarget"))
        return static_cast<IDataTarget*>(this);
    return Component::getObject(name, iid);
}

bool PathSelector::acceptsDrops() const {
    IParameter* select = const_cast<ParamContainer&>(parameters).getParameterByTag(kSelectPathTag);
    return select && select->isEnabled();
}

AutoPtr<Url> PathSelector::findFolder(IUnknownList* data) const {
    if (!data)
        return nullptr;
    AutoPtr<IIterator> items = adopt(data->createIterator());
    while (IUnknown* item = items ? items->nextObject() : nullptr) {
        AutoPtr<IUrl> url = queryInterfacePtr<IUrl>(item);
        if (!url)
            url = adopt(static_cast<IUrl*>(ObjectConverter::instance().convert(item, IUrl::iid)));
        if (url && url->getType() == IUrl::kFolder)
            return adopt(new Url(*url));
    }
    return nullptr;
}

bool PathSelector::canInsertData(IUnknownList* data) {
    return acceptsDrops() && findFolder(data) != nullptr;
}

bool PathSelector::insertData(IUnknownList* data) {
    if (!acceptsDrops())
        return false;
    AutoPtr<Url> folder = findFolder(data);
    if (!folder)
        return false;
    setPath(*folder);
    return true;
}

tresult PathSelector::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IDataTarget)
    return Component::queryInterface(iid, object);
}

}  // namespace Tessaly
