// The XML archive: writing lists as elements and reading them back.
#include "quorix/storage/xmlarchive.h"
#include "quorix/storage/xmlcondition.h"
#include "quorix/storage/xmltree.h"

#include "archivenames.h"

#include "quorix/autoptr.h"
#include "quorix/memorystream.h"
#include "quorix/object/attributequeue.h"
#include "quorix/quorixtext.h"
#include "quorix/system/filestream.h"
#include "quorix/system/system.h"
#include "quorix/xml.h"

namespace Quorix {

namespace {

// Put in front of an attribute text that must come back as a string. valueText adds it and
// readAttributes takes it off, so both have to use the same unit.
constexpr uchar kStringMark = 0xFFF9;

const String& idName() {
    static const String& name = GetConstantString("x:id");
    return name;
}

const String& namespaceName() {
    static const String& name = GetConstantString("xmlns:x");
    return name;
}

const String& listName() {
    static const String& name = GetConstantString("List");
    return name;
}

const String& dataName() {
    static const String& name = GetConstantString("Data");
    return name;
}

const String& valueName() {
    static const String& name = GetConstantString("value");
    return name;
}

// The list attribute that holds an element's character data as a stream. characterData stores it,
// writeList and getText look it up, all by this name.
const CString& textName() {
    static const CString& name = GetConstantCString("CDATA");
    return name;
}

IUnknown* xmlObjectPointer(Object* object) {
    return object ? static_cast<IUnknown*>(object->asObject()) : nullptr;
}

String outOfMemory() {
    return String::fromASCII("Out of memory");
}

// Whether text is exactly the ASCII literal.
bool isText(const String& text, const char* literal) {
    // A string may have no buffer at all; it then equals just the empty literal.
    const uchar* units = text.text();
    if (!units)
        return literal[0] == 0;
    // A text shorter than the literal fails at its closing 0 unit, so nothing is read past it. The
    // last check refuses a longer one: "Lists" against "List" still has an "s" at index 4.
    int32 i = 0;
    for (; literal[i]; i++)
        if (units[i] != uchar(uint8(literal[i])))
            return false;
    return units[i] == 0;
}

//------------------------------------------------------------------------------------------
// Writing
//------------------------------------------------------------------------------------------

class XmlListWriter {
public:
    XmlListWriter(XmlArchive& archive, IXmlWriter& writer, IStringDictionary& attributes)
        : archive(archive), writer(writer), attributes(attributes) {}

    // depth is the level of the element to be written, 1 for the root. Callers add the levels, so
    // writeObject passes its depth on unchanged.
    bool writeList(const String& elementName, const String& id, const Attributes& list, int32 depth);

private:
    XmlArchive& archive;
    IXmlWriter& writer;
    IStringDictionary& attributes;  // filled anew for every element

    bool writeObject(const String& id, Object& object, int32 depth);
    bool writeQueue(const CString& name, const AttributeQueue& queue, int32 depth);
    bool writeNestedQueue(const String& id, const AttributeQueue& queue, int32 depth);
    bool writeText(IUnknown* content);
    // The text of a plain value stored under name; false, with the reason given to the
    // archive, for a string that a document cannot hold whole. marked: a string that would
    // read back as something else gets the mark.
    bool valueText(String& text, const Variant& value, const String& name, bool marked);
};

// The first unit of text that XML 1.0 has no character for, neither as itself nor as a
// reference (controls other than tab, line feed and carriage return, U+FFFE, U+FFFF and
// surrogates without their pair): the document would lose it. -1 when there is none.
int32 findUnwritableUnit(const String& text) {
    const uchar* units = text.text();
    for (int32 i = 0, length = text.length(); i < length; i++) {
        const uchar unit = units[i];
        if (unit < 0x20) {
            if (unit != 0x09 && unit != 0x0A && unit != 0x0D)
                return i;
        } else if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i + 1 >= length || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF)
                return i;
            // Steps over the second half of a valid pair, which the next round would otherwise
            // report as a surrogate on its own. D83D DE00 passes, while D83D followed by 0041
            // returns the index of D83D.
            i++;
        } else if ((unit >= 0xDC00 && unit <= 0xDFFF) || unit == 0xFFFE || unit == 0xFFFF) {
            return i;
        }
    }
    return -1;
}

bool XmlListWriter::valueText(String& text, const Variant& value, const String& name, bool marked) {
    value.toString(text);
    // The checks below concern strings. Other plain values go out as they print.
    if (!value.isString())
        return true;
    const int32 unwritable = findUnwritableUnit(text);
    if (unwritable >= 0) {
        String message = String::fromASCII("The text");
        if (!name.isEmpty())
            message.appendASCII(" of \"").append(name).appendASCII("\"");
        message.appendASCII(" holds the character U+");
        message.appendHexValue(text.text()[unwritable], 4).appendASCII(", which an XML document cannot hold");
        // The archive gets the reason here, as the callers just hand the false upwards and the
        // whole save fails.
        archive.fail(Error::kCannotWrite, message);
        return false;
    }
    if (!marked)
        return true;
    const uchar* units = text.text();
    bool mark = units && units[0] == kStringMark;  // the reader would take it for the mark
    // A string is marked if parsing it and printing the result would not give the same text. If
    // "007" parses to the number 7, it prints as "7" and is marked; "12" prints as "12" and stays
    // bare.
    if (!mark) {
        Variant parsed;
        ParseVariantString(parsed, text);
        if (!parsed.isString()) {
            String printed;
            parsed.toString(printed);
            mark = printed != text;
        }
    }
    // A string that itself begins with the mark gets a second one. The reader takes off one, which
    // leaves the original.
    if (mark) {
        String withMark;
        withMark.append(&kStringMark, 1);
        withMark.append(text);
        text = withMark;
    }
    return true;
}

// Goes over the list twice: plain values become attributes of the start tag, then objects and
// queues become child elements. XML needs the attributes complete before any child, whatever their
// order in the list.
bool XmlListWriter::writeList(const String& elementName, const String& id, const Attributes& list,
                              int32 depth) {
    // This also ends the descent when objects hold each other in a circle, since each round adds a
    // level.
    if (depth > Archive::kMaxDepth)
        return false;
    attributes.removeAll();
    // The declaration of the root element; a list read from such a document holds it as a
    // plain attribute, which the declaration then replaces.
    bool declare = (archive.flags & Archive::kDeclareNamespace) && writer.getDepth() == 0;
    if (declare)
        attributes.append(namespaceName(), XmlArchive::getNamespaceUri());
    if (!id.isEmpty())
        attributes.append(idName(), id);
    int32 count = const_cast<Attributes&>(list).countAttributes();
    int32 objects = 0;
    for (int32 i = 0; i < count; i++) {
        AttributeEntry* entry = list.getAttributeAt(i);
        const Variant& value = entry->getValue();
        if (value.isObject()) {
            // The count decides below whether the element can be written in one call or needs a
            // start tag, children and an end tag.
            objects++;
            continue;
        }
        String name = stringOfName(entry->getName());
        if (declare && name == namespaceName())
            continue;
        String text;
        if (!valueText(text, value, name, true))
            return false;
        attributes.append(name, text);
    }
    if (objects == 0)
        return writer.writeElement(elementName, &attributes, String()) == kResultOk;

    // From here on the dictionary is free again. The children clear and refill it, so nothing of
    // this element may be expected in it after this call.
    if (writer.startElement(elementName, &attributes) != kResultOk)
        return false;
    for (int32 i = 0; i < count; i++) {
        AttributeEntry* entry = list.getAttributeAt(i);
        const Variant& value = entry->getValue();
        if (!value.isObject())
            continue;
        // Stays true for values that have no branch below, so they are left out without failing
        // the save.
        bool written = true;
        // Queues are asked for first, because a queue is an object value too and must not be
        // written as a plain stored object.
        if (AttributeQueue* queue = Archive::asQueue(value))
            written = writeQueue(entry->getName(), *queue, depth + 1);
        else if (entry->getName() == textName())
            written = (archive.flags & Archive::kKeepText) == 0 || writeText(value.objectValue());
        else if (Object* object = nativeObjectCast(value.objectValue()))
            written = writeObject(stringOfName(entry->getName()), *object, depth + 1);
        // An empty object value, or an object of no class of this program: nothing to write.
        if (!written)
            return false;
    }
    return writer.endElement(elementName) == kResultOk;
}

// An object that can't give its state fails the whole save. state owns the list and has to live
// until writeList is done with it.
bool XmlListWriter::writeObject(const String& id, Object& object, int32 depth) {
    AutoPtr<Attributes> state = archive.saveStoredObject(object);
    return state && writeList(String::fromASCII(Archive::getStoredName(object)), id, *state, depth);
}

// An empty queue leaves no trace in the document, so its name is missing from the list after
// loading. Inside another queue, writeNestedQueue keeps it.
bool XmlListWriter::writeQueue(const CString& name, const AttributeQueue& queue, int32 depth) {
    if (queue.isEmpty())
        return true;
    if (depth > Archive::kMaxDepth)
        return false;
    // A named queue is enclosed in a List element whose x:id is the name. The entries of a
    // nameless one stand directly in the parent element, where the reader queues them under the
    // empty name.
    bool wrapped = !name.isEmpty();
    if (wrapped) {
        attributes.removeAll();
        attributes.append(idName(), stringOfName(name));
        if (writer.startElement(listName(), &attributes) != kResultOk)
            return false;
    }
    for (int32 i = 0, count = queue.count(); i < count; i++) {
        const Variant& value = queue.valueAt(i);
        // A List inside a List would not come back as a queue of its own, because the reader puts
        // the entries of both into the same attribute list. Hence the different form for inner
        // queues.
        if (AttributeQueue* inner = Archive::asQueue(value)) {
            if (!writeNestedQueue(String(), *inner, depth + 1))
                return false;
            continue;
        }
        if (value.isObject()) {
            Object* object = nativeObjectCast(value.objectValue());
            // An object value that is empty or of no native class is passed over. An object that
            // fails to write ends the save.
            if (object && !writeObject(String(), *object, depth + 1))
                return false;
            continue;
        }
        String text;
        // Data values go out without the mark, so the type they come back with is whatever
        // ParseVariantString makes of the text. The name serves the error message.
        if (!valueText(text, value, stringOfName(name), false))
            return false;
        attributes.removeAll();
        attributes.append(valueName(), text);
        if (writer.writeElement(dataName(), &attributes, String()) != kResultOk)
            return false;
    }
    return !wrapped || writer.endElement(listName()) == kResultOk;
}

// A queue inside a queue, as the queue saves itself (AttributeQueue::load rebuilds it): the
// element "AttributeQueue" with "count" and, for its entries, the "List" "items" of Attribute
// elements, each with the id "" and the value: plain as the text of "value", an object as
// its child element with the id "value", another queue the same way. An empty queue is kept.
bool XmlListWriter::writeNestedQueue(const String& id, const AttributeQueue& queue, int32 depth) {
    // These names must match what the queue and its entries look for when they load themselves,
    // since the reader treats this element like that of any stored object.
    static const String& queueName = GetConstantString("AttributeQueue");
    static const String& entryName = GetConstantString("Attribute");
    static const String& countName = GetConstantString("count");
    static const String& entryIdName = GetConstantString("id");
    static const String& itemsName = GetConstantString("items");
    static const String& entryValueName = GetConstantString("value");
    // The element, its "List" and the Attribute elements in it are three levels.
    if (depth + (queue.isEmpty() ? 0 : 2) > Archive::kMaxDepth)
        return false;
    attributes.removeAll();
    if (!id.isEmpty())
        attributes.append(idName(), id);
    String count;
    Variant(int64(queue.count())).toString(count);
    attributes.append(countName, count);
    // An empty queue ends here with a count of 0 and no List.
    if (queue.isEmpty())
        return writer.writeElement(queueName, &attributes, String()) == kResultOk;
    if (writer.startElement(queueName, &attributes) != kResultOk)
        return false;
    attributes.removeAll();
    attributes.append(idName(), itemsName);
    if (writer.startElement(listName(), &attributes) != kResultOk)
        return false;
    for (int32 i = 0, count = queue.count(); i < count; i++) {
        const Variant& value = queue.valueAt(i);
        attributes.removeAll();
        // This is the plain "id", not "x:id": the reader stores it as an ordinary attribute of the
        // entry, whereas "x:id" would name the entry in its parent.
        attributes.append(entryIdName, String());
        AttributeQueue* inner = Archive::asQueue(value);
        // Left null for an inner queue and for a plain value, so that exactly one of the cases
        // below applies.
        Object* object = inner || !value.isObject() ? nullptr : nativeObjectCast(value.objectValue());
        if (!inner && !object) {
            // A plain value, or an empty object value (read back as an empty value).
            if (!value.isObject()) {
                String text;
                // Marked here, unlike in Data elements, so a string in an inner queue keeps its
                // type. id is passed for the error message.
                if (!valueText(text, value, id, true))
                    return false;
                attributes.append(entryValueName, text);
            }
            if (writer.writeElement(entryName, &attributes, String()) != kResultOk)
                return false;
            continue;
        }
        // The start tag has to go out before the calls below, because they refill the shared
        // dictionary.
        if (writer.startElement(entryName, &attributes) != kResultOk)
            return false;
        // For a queue at depth 4 the List is at 5, the Attribute at 6 and this child at 7, hence 3
        // more.
        bool written = inner ? writeNestedQueue(entryValueName, *inner, depth + 3)
                             : writeObject(entryValueName, *object, depth + 3);
        if (!written || writer.endElement(entryName) != kResultOk)
            return false;
    }
    // Closed in reverse order of opening, the List before the queue element.
    return writer.endElement(listName()) == kResultOk && writer.endElement(queueName) == kResultOk;
}

bool XmlListWriter::writeText(IUnknown* content) {
    auto stream = adopt(queryInterfaceOf<IStream>(content));
    if (!stream)
        return true;  // no text to write
    // Must follow the same flag as characterData, which stores UTF-8 bytes with kUtf8Text and the
    // plain units without it.
    uint32 encoding = (archive.flags & Archive::kUtf8Text) ? Encoding::kUTF8 : uint32(0);
    return writer.writeCDATA(stream.get(), encoding) == kResultOk;
}

//------------------------------------------------------------------------------------------
// Reading
//------------------------------------------------------------------------------------------

class XmlListReader : public StackXmlHandler {
public:
    // The parser gives the position of a refused element.
    XmlListReader(XmlArchive& archive, IXmlParser& parser, Attributes& target, const String& rootName);
    // The parser holds the address of this object as its handler, and contexts point to lists
    // owned elsewhere, so the reader stays where it was made.
    XmlListReader(const XmlListReader&) = delete;
    XmlListReader& operator=(const XmlListReader&) = delete;

    // IXmlContentHandler
    int32 startElement(const String& name, IStringDictionary* attributes) override;
    int32 endElement(const String& name) override;
    int32 characterData(const uchar* text, int32 length) override;
    int32 processingInstruction(const String& target, const String& data) override {
        // Evaluated while content is being skipped as well; otherwise no later instruction could
        // switch reading on again.
        condition.evaluate(target, data);
        return 0;
    }

private:
    // kDocument is the bottom entry, kRoot fills the caller's list, kObject gathers into a list of
    // its own, and kList adds to the list of the element around it.
    enum Kind : int32 { kDocument = 0, kRoot = 1, kObject = 2, kList = 3 };

    // One open element. list is borrowed: for kObject it points into made, for the other kinds to
    // a list that outlives the context.
    struct Context {
        Kind kind = kDocument;
        Attributes* list = nullptr;  // takes what the element holds
        AutoPtr<Attributes> made;    // kObject: its new list
        String name;
        // The x:id of the element, the name under which its content goes into the parent's list.
        CString id;
    };

    XmlArchive& archive;
    IXmlParser& parser;
    Attributes& target;
    String rootName;
    Vector<Context> contexts{16};
    AttributeNameCache names;
    // Conditional content: elements started while it is switched off are passed over with
    // everything inside them, their end tags included, so that the open elements stay
    // balanced whatever the instructions inside them say.
    XmlCondition condition;
    // The number of open elements being passed over; 0 means that the top of contexts is the
    // innermost open element.
    int32 skippedDepth = 0;

    bool push(Kind kind, Attributes* list, const String& name, AutoPtr<Attributes> made = nullptr);
    int32 refuse(Error::Code code, const String& message);
    void readAttributes(Context& context, IStringDictionary* attributes);
    // fresh promises that the list can't hold the name yet, so it may be appended; otherwise an
    // existing value has to be replaced.
    static void store(Context& context, bool fresh, const CString& name, const Variant& value);
    void place(const Context& parent, const Context& child, AutoPtr<Object> object);
};

XmlListReader::XmlListReader(XmlArchive& archive, IXmlParser& parser, Attributes& target,
                             const String& rootName)
    : archive(archive), parser(parser), target(target), rootName(rootName) {
    // The document context stays at the bottom for the whole parse, as endElement stops at one
    // entry. That keeps contexts.at(count - 1) valid.
    push(kDocument, &target, String());
}

// Stops the parse, the reason and the element's position kept by the archive.
int32 XmlListReader::refuse(Error::Code code, const String& message) {
    archive.fail(code, message, parser.getLineNumber(), parser.getBytePosition());
    return 1;
}

// False means that the stack could not grow. Adding may move the contexts, so a reference taken
// before this call must not be used after it.
bool XmlListReader::push(Kind kind, Attributes* list, const String& name, AutoPtr<Attributes> made) {
    Context context;
    context.kind = kind;
    context.list = list;
    context.made = std::move(made);
    context.name = name;
    return contexts.add(context);
}

void XmlListReader::store(Context& context, bool fresh, const CString& name, const Variant& value) {
    if (fresh)
        context.list->appendAttribute(name, value, 0);
    else
        context.list->setAttribute(name, value, 0);
}

void XmlListReader::readAttributes(Context& context, IStringDictionary* attributes) {
    if (!attributes)
        return;
    // The names of a new list come once each (XML allows no repeated attribute).
    bool fresh = context.kind == kObject;
    for (int32 i = 0, count = attributes->count(); i < count; i++) {
        const String& key = attributes->keyAt(i);
        const String& text = attributes->valueAt(i);
        // Tells the parent where to put the element and is therefore not stored among its values.
        if (isText(key, "x:id")) {
            context.id = names.get(text);
            continue;
        }
        const CString& name = names.get(key);
        const uchar* units = text.text();
        // Takes off one mark and skips the parsing, so the mark followed by 007 comes back as the
        // string "007". Texts without it get the type that parsing finds.
        if (units && units[0] == kStringMark) {
            String rest = text.subString(1);  // alive while the list takes its own reference
            store(context, fresh, name, Variant(rest));
        } else {
            Variant value;
            ParseVariantString(value, text);
            store(context, fresh, name, value);
        }
    }
}

int32 XmlListReader::startElement(const String& name, IStringDictionary* attributes) {
    // Once inside a skipped element its children are skipped too, even if an instruction there has
    // switched reading on. With <a> skipped, a <b> inside it raises the count to 2, and reading
    // resumes after </a>.
    if (skippedDepth > 0 || condition.isSkipping()) {
        skippedDepth++;
        return 0;
    }
    Context& top = contexts.at(contexts.count() - 1);
    // The root makes no object: its attributes and children go straight into the target list,
    // where values already present are replaced.
    if (top.kind == kDocument) {
        if (name != rootName) {
            String message = String::fromASCII("The root element is <");
            message.append(name).appendASCII(">, not <").append(rootName).appendASCII(">");
            return refuse(Error::kWrongRoot, message);
        }
        if (!push(kRoot, &target, name))
            return refuse(Error::kMalformed, outOfMemory());
        readAttributes(contexts.at(contexts.count() - 1), attributes);
        return 0;
    }
    // The document context does not count: the root element is the first level.
    if (contexts.count() > Archive::kMaxDepth) {
        // The new element's level equals contexts.count(): with the document and the root open it
        // is 2. The writer counts from 1 at the root as well, so both sides keep the same limit.
        String message = String::fromASCII("Elements nest deeper than ");
        message.appendIntValue(Archive::kMaxDepth).appendASCII(" levels");
        return refuse(Error::kTooDeep, message);
    }
    if (isText(name, "List")) {
        // Taken out before the push, which may move the context that top refers to.
        Attributes* list = top.list;
        if (!push(kList, list, name))
            return refuse(Error::kMalformed, outOfMemory());
        Context& context = contexts.at(contexts.count() - 1);
        // x:id is the one attribute with a meaning on a List. Others are ignored, because the list
        // belongs to the parent and must not receive them.
        for (int32 i = 0, count = attributes ? attributes->count() : 0; i < count; i++)
            if (isText(attributes->keyAt(i), "x:id")) {
                context.id = names.get(attributes->valueAt(i));
                break;
            }
        return 0;
    }
    auto list = adopt(new Attributes);
    // The plain pointer is needed because the move in the push call empties list.
    Attributes* content = list.get();
    if (!list || !push(kObject, content, name, std::move(list)))
        return refuse(Error::kMalformed, outOfMemory());
    readAttributes(contexts.at(contexts.count() - 1), attributes);
    return 0;
}

// The name is not compared, since matching tags are the parser's task.
int32 XmlListReader::endElement(const String&) {
    // Skipped elements have no context, so their end tags must be counted off before the stack is
    // touched.
    if (skippedDepth > 0) {
        skippedDepth--;
        return 0;
    }
    if (contexts.count() <= 1)
        return 0;
    // Copied out first, because removing the entry destroys it. After the removal the top of the
    // stack is the parent.
    Context child = contexts.at(contexts.count() - 1);
    contexts.removeAt(contexts.count() - 1);
    // The root and a List have put their content into its final list already, so there is nothing
    // to hand over.
    if (child.kind != kObject)
        return 0;
    const Context& parent = contexts.at(contexts.count() - 1);
    // A Data element carries one plain value of a queue and makes no object. Without a "value"
    // attribute an empty value is queued, so the entry keeps its place.
    if (isText(child.name, "Data")) {
        Variant value;
        child.list->getAttribute(value, "value");
        // Inside a List the entry goes to the queue named by its x:id, elsewhere to the nameless
        // queue. kShare is needed as the child's list, which the value came from, ends with this
        // call.
        parent.list->queueAttribute(parent.kind == kList ? parent.id : CString(), value,
                                    IAttributeList::kShare);
        return 0;
    }
    AutoPtr<Object> object;
    // This name stands for a bare attribute list, so the list just read is itself the object and
    // no class is looked up.
    if (isText(child.name, "Attributes")) {
        object = std::move(child.made);
    } else {
        MutableCString className(child.name, Encoding::kUTF8);
        // The class is found by the element name, and its state is the list gathered from
        // attributes and children. That list is released with child afterwards.
        object = archive.restoreStoredObject(className.text(), *child.list);
    }
    if (object)
        place(parent, child, std::move(object));  // unknown, not allowed or not loaded: dropped
    return 0;
}

// The parent's list takes the object over.
void XmlListReader::place(const Context& parent, const Context& child, AutoPtr<Object> object) {
    // detach gives up the reference and kTakeOver hands it to the list. Using kShare below instead
    // would leave one reference too many.
    Variant value(xmlObjectPointer(object.detach()));
    // Within a List the List's name decides and the child's own x:id is not used. Otherwise a
    // child with x:id "size" becomes the attribute "size", and one without joins the nameless
    // queue.
    if (parent.kind == kList)
        parent.list->queueAttribute(parent.id, value, IAttributeList::kTakeOver);
    else if (!child.id.isEmpty())
        parent.list->setAttribute(child.id, value, IAttributeList::kTakeOver);
    else
        parent.list->queueAttribute(CString(), value, IAttributeList::kTakeOver);
}

int32 XmlListReader::characterData(const uchar* text, int32 length) {
    if (skippedDepth > 0 || condition.isSkipping())
        return 0;
    if ((archive.flags & Archive::kKeepText) == 0 || length <= 0)
        return 0;
    // For a List this is the list of the element around it, so text inside a List is joined to
    // that element's text.
    Attributes* list = contexts.at(contexts.count() - 1).list;
    AutoPtr<IMemoryStream> stream;
    Variant stored;
    // A parser may deliver one text in several pieces. Later pieces are appended to the stream
    // that the first one stored.
    if (list->getAttribute(stored, textName()) && stored.isObject())
        stream = adopt(queryInterfaceOf<IMemoryStream>(stored.objectValue()));
    if (!stream) {
        stream = AutoPtr<IMemoryStream>::adopt(new MemoryStream);
        if (!stream)
            return 1;
        // The stream is stored while still empty. The list shares it, so the writes below reach
        // the stored text without another call.
        list->setAttribute(textName(), Variant(static_cast<IUnknown*>(stream.get())), IAttributeList::kShare);
    }
    bool written;
    if (archive.flags & Archive::kUtf8Text) {
        MutableCString bytes(String::fromUnits(text, length), Encoding::kUTF8);
        written = bytes.length() == 0 || stream->write(bytes.text(), bytes.length()) == bytes.length();
    } else {
        // write counts bytes, not units: 5 units of 2 bytes are 10.
        int32 size = length * int32(sizeof(uchar));
        written = stream->write(text, size) == size;
    }
    // Any value but 0 stops the parse, so text that could not be kept whole fails the load.
    return written ? 0 : 1;
}

}  // namespace

//------------------------------------------------------------------------------------------
// XmlArchive
//------------------------------------------------------------------------------------------

const String& XmlArchive::getNamespaceUri() {
    // Written as the value of the namespace declaration. The reader goes by the literal name
    // "x:id" and does not compare this text.
    static const String& uri = GetConstantString("http://www.tessaly.com/quorix/archive");
    return uri;
}

bool XmlArchive::save(const CString& rootName, const Attributes& attributes) {
    // Clears the reason left by an earlier use, so that a failure below is not reported with an
    // old one.
    clearError();
    auto writer = adopt(CreateXmlWriter());
    auto dictionary = adopt(CreateStringDictionary());
    if (!writer || !dictionary || writer->beginDocument(getStream(), Encoding::kUTF8) != kResultOk)
        return false;
    XmlListWriter listWriter(*this, *writer, *dictionary);
    bool written = listWriter.writeList(String::fromASCII(rootName.text()), String(), attributes, 1);
    // endDocument stands first so that it is called even after a failed write; with the operands
    // swapped, a failure would leave the document open.
    return writer->endDocument() == kResultOk && written;
}

bool XmlArchive::loadDocument(const CString& rootName, Attributes& attributes) {
    auto parser = adopt(CreateXmlParser(false));
    if (!parser) {
        fail(Error::kMalformed, outOfMemory());
        return false;
    }
    parser->setQuiet((flags & kQuietParser) != 0);
    XmlListReader reader(*this, *parser, attributes, String::fromASCII(rootName.text()));
    parser->setHandler(&reader);
    // The reader fills attributes during this call, so after a failed parse the list may hold part
    // of the document.
    bool parsed = parser->parse(getStream()) == 0;
    if (!parsed) {
        // The reader's own refusal was recorded; otherwise the parser's reason.
        String message = parser->getErrorMessage();
        if (message.isEmpty())
            message = String::fromASCII("The XML document is not well-formed");
        fail(Error::kMalformed, message, parser->getLineNumber(), parser->getBytePosition());
    }
    // With kTolerateErrors a broken document still counts as loaded, with whatever was read before
    // the error. The reason stays recorded, so callers can ask getError about it.
    return parsed || (flags & kTolerateErrors) != 0;
}

// Reads the text as plain units, which is how characterData stores it without kUtf8Text. text is
// cleared even when the result is false.
bool XmlArchive::getText(String& text, IUnknown* element) {
    text.empty();
    auto list = adopt(queryInterfaceOf<IAttributeList>(element));
    Variant stored;
    if (!list || !list->getAttribute(stored, textName()) || !stored.isObject())
        return false;
    auto stream = adopt(queryInterfaceOf<IMemoryStream>(stored.objectValue()));
    if (!stream)
        return false;
    // Rounds down to whole units: 7 bytes give 3 units, and the odd byte is left out.
    int32 units = stream->getSize() / int32(sizeof(uchar));
    if (units > 0)
        text.append(static_cast<const uchar*>(stream->getMemoryAddress()), units);
    return true;
}

// error may be null if the caller needs no reason. cannotOpen is the message for a file that can't
// be opened; other messages come from the archive.
bool XmlArchive::loadObjectFromFile(const IUrl& url, const CString& rootName, Object& object,
                                    const AllowedClasses& allowed, Error* error, const char* cannotOpen) {
    auto stream = adopt(GetFileSystem()->openStream(url, FileMode::kRead, 0));
    bool loaded = false;
    if (!stream) {
        if (error) {
            *error = Error();
            error->code = Error::kCannotOpen;
            error->message = String::fromASCII(cannotOpen);
        }
    } else {
        XmlArchive archive(stream.get());
        loaded = archive.loadObject(rootName, object, allowed);
        // Copied after a success too, which clears an error left in the caller's variable by an
        // earlier call.
        if (error)
            *error = archive.getError();
    }
    // The archive sees just a stream and can't know the file, so its location is added here for
    // both kinds of failure.
    if (error && error->failed())
        url.getUrl(error->file, false);
    return loaded;
}

}  // namespace Quorix
