// A small document model for XML files that are not object archives: XmlNode is a named node
// with XML attributes, a text and a comment; XmlTree holds the document element and saves and
// loads it in its own XML layout. The node writer and the reading handler serve any XML writer
// and parser.
#pragma once

#include "quorix/autoptr.h"
#include "quorix/object/objectnode.h"
#include "quorix/object/stringdictionary.h"
#include "quorix/storage/storableobject.h"
#include "quorix/xml.h"

namespace Quorix {

// The node interface for code.
struct IXmlNode : IUnknown {
    QUORIX_DECLARE_IID(0x5B0E7A19, 0x3C64, 0x4F2D, 0x9E, 0x41, 0x0A, 0x7C, 0x22, 0xD3, 0x8B, 0x5E)

    // The value, or the empty string without such an attribute.
    virtual String getAttribute(const String& key) const = 0;
    virtual String getText() const = 0;
    virtual void setText(const String& text) = 0;
    // The text of the child of that name when it is an XmlNode, else the empty string.
    virtual String getChildText(const String& name) const = 0;
    // A new node of that name as the last child; the tree holds it (no reference for the caller).
    virtual IXmlNode* addNewChild(const String& name) = 0;

protected:
    ~IXmlNode() = default;
};

class XmlNode : public ObjectNode, public IXmlNode {
public:
    DECLARE_CLASS(XmlNode, ObjectNode)

    explicit XmlNode(const String& name = String());
    // The name, clones of the children, comment, line and text; the attribute dictionary
    // object is shared with other (both see later attribute changes).
    XmlNode(const XmlNode& other);
    XmlNode& operator=(const XmlNode&) = delete;

    using ObjectNode::findChild;
    using ObjectNode::setName;

    // The name as ASCII text.
    MutableCString getNameCString() const;
    // The child of that name when it is an XmlNode, else null (no reference).
    XmlNode* findXmlChild(const CString& name) const;

    const String& getComment() const { return comment; }
    void setComment(const String& text) { comment = text; }
    // The line on which the element started when it was read; 0 otherwise.
    int32 getLine() const { return line; }
    void setLine(int32 number) { line = number; }

    // The attributes in order (a shared empty dictionary until the first is set).
    const IStringDictionary& getAttributes() const;
    void setAttribute(const String& key, const String& value);
    // Replaces the attributes by a new dictionary holding a copy of these.
    void copyAttributes(const IStringDictionary& source);

    // IXmlNode
    String getAttribute(const String& key) const override;
    String getText() const override { return text; }
    void setText(const String& newText) override { text = newText; }
    String getChildText(const String& name) const override;
    IXmlNode* addNewChild(const String& name) override;

    // IUnknown: IXmlNode, then the interfaces of ObjectNode.
    QUORIX_UNKNOWN_FORWARD(Object)

    // Script: properties "name", "text", "comment" (read and write), "parent" (read only);
    // methods "newNode", "setAttribute", "getAttribute", "addChild", "findNode",
    // "newIterator".
    bool getProperty(Variant& value, const CString& name) override;
    bool setProperty(const CString& name, const Variant& value) override;
    bool invokeMethod(Variant& result, const IMessage& message) override;

private:
    String comment;
    int32 line = 0;
    AutoPtr<StringDictionary> attributes;  // null until the first attribute
    String text;
};

// Writes the node (its comment, the element with its attributes, its text when withText is
// set, its children) to a writer that has begun a document. False when the writer refused.
bool WriteXmlNode(IXmlWriter& writer, bool withText, const XmlNode& node);

// A content handler that lives on the stack: it answers no interface, counts no references
// and passes over instructions and namespaces unless a reader wants them.
class StackXmlHandler : public IXmlContentHandler {
public:
    tresult queryInterface(const UID&, void** object) override {
        *object = nullptr;
        return kNoInterface;
    }
    uint32 retain() override { return 1; }
    uint32 release() override { return 1; }

    int32 processingInstruction(const String&, const String&) override { return 0; }
    int32 startNamespace(const String&, const String&) override { return 0; }
    int32 endNamespace(const String&) override { return 0; }

protected:
    ~StackXmlHandler() = default;
};

// Builds XmlNodes from a parser's events: after a successful parse, root holds the document
// element. A second document element stops the parse. Lives on the stack.
class XmlNodeReader : public StackXmlHandler {
public:
    // parser gives the line numbers of the elements.
    XmlNodeReader(IXmlParser& parser, bool withText) : parser(parser), withText(withText) {}
    XmlNodeReader(const XmlNodeReader&) = delete;
    XmlNodeReader& operator=(const XmlNodeReader&) = delete;

    AutoPtr<XmlNode> root;

    int32 startElement(const String& name, IStringDictionary* attributes) override;
    int32 endElement(const String& name) override;
    int32 characterData(const uchar* text, int32 length) override;

private:
    IXmlParser& parser;
    bool withText;
    XmlNode* current = nullptr;  // inside root
};

class XmlTree : public StorableObject {
public:
    DECLARE_CLASS(XmlTree, StorableObject)

    // A root node with an empty name.
    XmlTree();
    // Shares the root with other.
    XmlTree(const XmlTree& other);
    XmlTree& operator=(const XmlTree&) = delete;

    XmlNode* getRoot() const { return root.get(); }
    void setRoot(XmlNode* node) { root = share(node); }
    // With texts set, element texts are read and written; off by default.
    bool isWithText() const { return withText; }
    void setWithText(bool state) { withText = state; }
    // The parser's message after a failed load.
    const String& getErrorMessage() const { return errorMessage; }

    using StorableObject::load;
    using StorableObject::save;
    // IStorable: the XML document of the root node (false without root); a load keeps the
    // previous root and sets the error message when the document is malformed.
    bool save(IStream& stream) const override;
    bool load(IStream& stream) override;

    // Script: "root" (read and write), "errorMessage" (read only).
    bool getProperty(Variant& value, const CString& name) override;
    bool setProperty(const CString& name, const Variant& value) override;

private:
    AutoPtr<XmlNode> root;
    bool withText = false;
    String errorMessage;
};

}  // namespace Quorix
