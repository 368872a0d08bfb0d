// The XML node tree: building, writing and reading documents of plain nodes.
#include "quorix/storage/xmltree.h"

#include "quorix/object/iterator.h"
#include "quorix/object/objectarray.h"
#include "quorix/system/messaging.h"

namespace Quorix {

namespace {

// The null entry ends each of these tables. An entry only lists a name; the work is done by the
// string comparisons in getProperty, setProperty and invokeMethod, so a new name needs both an
// entry here and a branch there.
const PropertyDefinition kXmlNodeProperties[] = {
    {"name", 0, nullptr, nullptr},   {"parent", 0, nullptr, nullptr}, {"text", 0, nullptr, nullptr},
    {"comment", 0, nullptr, nullptr}, {nullptr, 0, nullptr, nullptr},
};

const MethodDefinition kXmlNodeMethods[] = {
    {"newNode", "title=''", "XmlNode"},  {"setAttribute", "key, value", nullptr},
    {"getAttribute", "key", "string"},  {"addChild", "node", nullptr},
    {"findNode", "name", "XmlNode"},    {"newIterator", nullptr, "Iterator"},
    {nullptr, nullptr, nullptr},
};

const PropertyDefinition kXmlTreeProperties[] = {
    {"root", 0, nullptr, nullptr},
    {"errorMessage", 0, nullptr, nullptr},
    {nullptr, 0, nullptr, nullptr},
};

// What a node without attributes answers; kept until exit.
const StringDictionary& emptyAttributes() {
    // All nodes without attributes share this one dictionary, so nobody may write to it. It is
    // never deleted, which keeps the returned reference valid even while other static objects are
    // destroyed.
    static const StringDictionary* empty = new StringDictionary;
    return *empty;
}

bool is(const CString& name, const char* literal) {
    return name == CString(literal);
}

// Hands a new object to the variant, which then holds the only reference.
void setNew(Variant& result, AutoPtr<Object> object) {
    // The parameter gives up its reference when this function returns, so share() has to run
    // before that, while the object is still held.
    result = object ? object->asUnknown() : nullptr;
    result.share();
}

}  // namespace

//------------------------------------------------------------------------------------------
// XmlNode
//------------------------------------------------------------------------------------------

DEFINE_CLASS(XmlNode, ObjectNode)

XmlNode::XmlNode(const String& name) : ObjectNode(name) {}

XmlNode::XmlNode(const XmlNode& other)
    : ObjectNode(other), IXmlNode(), comment(other.comment), line(other.line), attributes(other.attributes),
      text(other.text) {}

tresult XmlNode::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IXmlNode)
    return ObjectNode::queryInterface(iid, object);
}

MutableCString XmlNode::getNameCString() const {
    return MutableCString(getName(), Encoding::kASCII);
}

// Only the one node that findChildNode answers is looked at: if it is of another class the result
// is null, and the search does not go on.
XmlNode* XmlNode::findXmlChild(const CString& name) const {
    return dynamic_cast<XmlNode*>(findChildNode(String::fromASCII(name.text())));
}

// Callers need no null check. The reference should not be kept across changes: one taken before
// the first setAttribute still refers to the shared empty dictionary, and copyAttributes puts
// another dictionary in place.
const IStringDictionary& XmlNode::getAttributes() const {
    if (attributes)
        return *attributes;
    return emptyAttributes();
}

// The dictionary is made with the first attribute, so a node that never gets one costs no
// allocation.
void XmlNode::setAttribute(const String& key, const String& value) {
    if (!attributes)
        attributes = adopt(new StringDictionary);
    if (attributes)
        attributes->set(key, value);
}

// Replaces the attributes instead of merging them. The copy is filled before the old dictionary is
// let go, so source may be this node's own getAttributes().
void XmlNode::copyAttributes(const IStringDictionary& source) {
    auto copy = adopt(new StringDictionary);
    if (copy)
        copy->copyFrom(source);
    attributes = std::move(copy);
}

String XmlNode::getAttribute(const String& key) const {
    return getAttributes().lookup(key);
}

// An empty answer can mean no such child, a child of another class, or a child whose text is
// empty.
String XmlNode::getChildText(const String& name) const {
    auto* child = dynamic_cast<XmlNode*>(findChildNode(name));
    return child ? child->text : String();
}

// The pointer returned is not the caller's to release: the reference went to the tree, and the
// node lives as long as the tree keeps it.
IXmlNode* XmlNode::addNewChild(const String& name) {
    auto* child = new XmlNode(name);
    if (!child)
        return nullptr;
    if (!addChild(adopt(child)))
        return nullptr;
    return child;
}

bool XmlNode::getProperty(Variant& value, const CString& name) {
    if (is(name, "name")) {
        value = getName();
        value.share();
    } else if (is(name, "text")) {
        value = text;
        value.share();
    } else if (is(name, "comment")) {
        value = comment;
        value.share();
    } else if (is(name, "parent")) {
        auto* node = dynamic_cast<XmlNode*>(getParentNode());
        // Null for a root or when the parent is not an XmlNode. Unlike the new objects in setNew,
        // the parent exists independently of the variant, so share() is not called.
        value = node ? node->asUnknown() : nullptr;
    } else {
        return ObjectNode::getProperty(value, name);
    }
    return true;
}

// "parent" is listed in the table but has no branch here, so setting it is left to the base class.
bool XmlNode::setProperty(const CString& name, const Variant& value) {
    if (is(name, "name"))
        setName(value.asString());
    else if (is(name, "text"))
        text = value.asString();
    else if (is(name, "comment"))
        comment = value.asString();
    else
        return ObjectNode::setProperty(name, value);
    return true;
}

bool XmlNode::invokeMethod(Variant& result, const IMessage& message) {
    const CString& method = message.getID();
    if (is(method, "newNode")) {
        String title;
        if (message.getArgCount() > 0)
            message.getArg(0).toString(title);
        // The new node is not attached to this one; the script places it with addChild.
        setNew(result, adopt<Object>(new XmlNode(title)));
    } else if (is(method, "setAttribute")) {
        String value;
        message.getArg(1).toString(value);
        setAttribute(message.getArg(0).asString(), value);
    } else if (is(method, "getAttribute")) {
        result = getAttribute(message.getArg(0).asString());
        result.share();
    } else if (is(method, "addChild")) {
        const Variant& argument = message.getArg(0);
        auto* child = argument.isObject() ? nativeCast<XmlNode>(argument.objectValue()) : nullptr;
        // The tree takes its own reference; the script keeps the argument's.
        addChild(share(child));
    } else if (is(method, "findNode")) {
        auto* child = dynamic_cast<XmlNode*>(findChildNode(message.getArg(0).asString()));
        result = child ? child->asUnknown() : nullptr;
    } else if (is(method, "newIterator")) {
        setNew(result, adopt<Object>(new RetainingIterator(adopt(newIterator()), this)));
    } else {
        return ObjectNode::invokeMethod(result, message);
    }
    return true;
}

//------------------------------------------------------------------------------------------
// Writing and reading
//------------------------------------------------------------------------------------------

bool WriteXmlNode(IXmlWriter& writer, bool withText, const XmlNode& node) {
    if (!node.getComment().isEmpty() && writer.writeComment(node.getComment()) != kResultOk)
        return false;
    auto* attributes = const_cast<IStringDictionary*>(&node.getAttributes());
    const int32 count = node.countChildren();
    const bool text = withText && !node.getText().isEmpty();
    // The short form fits only a node with text and nothing else. A node "a" with text "hi" is
    // written by this one call; give it an attribute and it needs startElement, writeTextLine and
    // endElement below.
    if (text && count == 0 && attributes->count() == 0)
        return writer.writeElement(node.getName(), node.getText()) == kResultOk;
    // With withText off, a childless node that has text also lands here and its text is left out.
    if (count == 0 && !text)
        return writer.writeElement(node.getName(), attributes, String()) == kResultOk;
    if (writer.startElement(node.getName(), attributes) != kResultOk)
        return false;
    if (text && writer.writeTextLine(node.getText()) != kResultOk)
        return false;
    // Text comes before all children, wherever it stood between them in a document that was read.
    // Children of another class are skipped, and the first failure ends the whole recursion.
    for (int32 i = 0; i < count; i++) {
        auto* child = nativeCast<XmlNode>(node.getChildAt(i));
        if (child && !WriteXmlNode(writer, withText, *child))
            return false;
    }
    return writer.endElement(node.getName()) == kResultOk;
}

int32 XmlNodeReader::startElement(const String& name, IStringDictionary* attributes) {
    // No open element although a root exists means that the document element has already been
    // closed.
    if (!current && root)
        return kResultFailed;  // a second document element
    auto node = adopt(new XmlNode(name));
    if (!node)
        return kResultFailed;
    node->setLine(parser.getLineNumber());
    if (attributes && attributes->count() > 0)
        node->copyAttributes(*attributes);
    // The plain pointer is taken first because node is empty once it has been moved into the
    // parent or into root.
    XmlNode* made = node.get();
    if (current) {
        if (!current->addChild(std::move(node)))
            return kResultFailed;
    } else {
        root = std::move(node);
    }
    // current owns nothing: the node is held by its parent or by root, and becomes the parent of
    // whatever starts next.
    current = made;
    return 0;
}

// Closing the document element leaves current null while root stays set, the state in which
// startElement refuses another element.
int32 XmlNodeReader::endElement(const String&) {
    current = current ? dynamic_cast<XmlNode*>(current->getParentNode()) : nullptr;
    return 0;
}

// Appends, because one element's text can arrive in several calls. For "x", a child, then "y", the
// parent's text becomes "xy". Text outside an open element is dropped.
int32 XmlNodeReader::characterData(const uchar* text, int32 length) {
    if (withText && current) {
        String appended = current->getText();
        appended.append(text, length);
        current->setText(appended);
    }
    return 0;
}

//------------------------------------------------------------------------------------------
// XmlTree
//------------------------------------------------------------------------------------------

DEFINE_CLASS(XmlTree, StorableObject)

// After both records: the tables are attached once the records are built.
namespace {
// The bool exists only so that the lambda runs during static initialization. Initializers in one
// source file run in the order written, so this has to stay below both DEFINE_CLASS lines.
[[maybe_unused]] const bool xmlTablesAttached = [] {
    XmlNode::metaClass.methods = kXmlNodeMethods;
    XmlNode::metaClass.properties = kXmlNodeProperties;
    XmlTree::metaClass.properties = kXmlTreeProperties;
    return true;
}();

}  // namespace

XmlTree::XmlTree() : root(adopt(new XmlNode)) {}

XmlTree::XmlTree(const XmlTree& other)
    : StorableObject(other), root(other.root), withText(other.withText), errorMessage(other.errorMessage) {}

bool XmlTree::save(IStream& stream) const {
    if (!root)
        return false;
    auto writer = adopt(CreateXmlWriter());
    if (!writer || writer->beginDocument(&stream, Encoding::kUTF8) != kResultOk)
        return false;
    const bool written = WriteXmlNode(*writer, withText, *root);
    // endDocument stands first so that it runs even when writing a node failed; with the operands
    // swapped, && would skip it. After a failure the stream may already hold part of the document.
    return writer->endDocument() == kResultOk && written;
}

// Builds the new tree in the reader and takes it over only on success, so a failed load leaves the
// present root as it was.
bool XmlTree::load(IStream& stream) {
    auto parser = adopt(CreateXmlParser(false));
    if (!parser) {
        // Clears the message of an earlier load, so that it is not taken for the reason of this
        // failure.
        errorMessage = String();
        return false;
    }
    XmlNodeReader reader(*parser, withText);
    parser->setHandler(&reader);
    // A parse that reports success but met no element counts as a failure too. The message is
    // fetched here because the parser goes away on return.
    if (parser->parse(&stream) != 0 || !reader.root) {
        errorMessage = parser->getErrorMessage();
        return false;
    }
    root = std::move(reader.root);
    errorMessage = String();
    return true;
}

bool XmlTree::getProperty(Variant& value, const CString& name) {
    if (is(name, "root")) {
        value = root ? root->asUnknown() : nullptr;
    } else if (is(name, "errorMessage")) {
        value = errorMessage;
        value.share();
    } else {
        return StorableObject::getProperty(value, name);
    }
    return true;
}

bool XmlTree::setProperty(const CString& name, const Variant& value) {
    // "errorMessage" can be read but has no branch here; setting it goes to the base class.
    if (!is(name, "root"))
        return StorableObject::setProperty(name, value);
    setRoot(value.isObject() ? nativeCast<XmlNode>(value.objectValue()) : nullptr);
    return true;
}

}  // namespace Quorix
