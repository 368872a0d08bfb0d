// Client components made from a loaded component model, for the classes that a host names
// only by their class id: ModelClassSource answers the remote class registry with the template
// whose id is the class id's text ("{B90855F4-9F05-46EB-A647-49EC9A8161C7}"). The template's
// "classname" picks the client class through the component class factory, else its
// "classfallback", else a plain RemoteComponent; a template without a class name gives a
// RemoteRootComponent that keeps the document alive. The template's parameters, children and
// class data are built into the component with RemoteComponent as the default class.
//
// The start-up hook "DAWClientComponent" (priority 100) registers the DAW client's classes in
// the component class factory by their class record names and adds a source over the built-in
// model "morvane.xml" to the registry; its terminator takes the source out again.
#pragma once

#include "quorix/client/remoteclasses.h"
#include "quorix/model/componentmodel.h"

namespace Tessaly {

using namespace Quorix;

class ModelClassSource : public RemoteClassSource {
public:
    // Holds a reference to the document.
    explicit ModelClassSource(ComponentModelDocument* document);

    ComponentModelDocument* getDocument() const { return document.get(); }

    // RemoteClassSource: null when no template has the class id.
    AutoPtr<RemoteComponent> createComponent(const UID& classId) override;

private:
    AutoPtr<ComponentModelDocument> document;
};

// A RemoteComponent of the class that the process-wide component class factory makes under the
// name, or null (for an unknown name and for anything that is no RemoteComponent).
AutoPtr<RemoteComponent> createRemoteComponentByName(const CString& className);

}  // namespace Tessaly
