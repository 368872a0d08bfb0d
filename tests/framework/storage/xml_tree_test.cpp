/*
 * Checks how an XmlTree is written to a stream and read back, how it copies, and what a script
 * sees of its nodes. The helpers write a tree into an in-memory TestStream or load one from given
 * bytes, so expectations compare exact documents, and one fixture repeats the round trip through a
 * real file. Element texts pass in either direction only after setWithText(true), so that switch
 * has to be set before the save or load it should affect. The script case uses properties and
 * messages where the others call the classes directly.
 */
#include "storage_test_support.h"

#include "quorix/object/message.h"
#include "quorix/storage/xmltree.h"
#include "test_stream.h"
#include "test_text.h"

using namespace Quorix;
using Test::text;
using Test::toUTF8;

namespace {

// The saved document of these lines: mark, declaration, lines ended by CR LF.
std::string document(const std::string& lines) {
    std::string out = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
    // Expected documents are given with plain \n, and each becomes CR LF here: "<a/>\n" turns into
    // "<a/>\r\n". An argument that already held \r\n would end up with two \r.
    for (char c : lines)
        out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

std::string saved(const XmlTree& tree) {
    Quorix::Test::TestStream stream;
    // A failed save is recorded without ending the test, and the content is returned all the same,
    // so the caller's comparison still shows what was written.
    EXPECT_TRUE(tree.save(static_cast<IStream&>(stream)));
    return stream.content();
}

bool loadInto(XmlTree& tree, const std::string& document) {
    Quorix::Test::TestStream stream(document);
    // The result is handed back unjudged because some cases expect the load to fail.
    return tree.load(static_cast<IStream&>(stream));
}

Variant call(Object& object, const Message& message) {
    Variant result;
    EXPECT_TRUE(object.invokeMethod(result, message));
    return result;
}

TEST(XmlTreeTest, SavesCommentThenAttributesInOrderThenChildren) {
    auto tree = adopt(new XmlTree);
    XmlNode* root = tree->getRoot();
    root->setName(text("Settings"));
    root->setComment(text("made by hand"));
    // "zeta" is set before "alpha", so a writer that sorted attributes by name would not match the
    // expected line.
    root->setAttribute(text("zeta"), text("1"));
    root->setAttribute(text("alpha"), text("a<b"));
    auto* child = static_cast<XmlNode*>(root->addNewChild(text("Item")));
    child->setAttribute(text("name"), text("first"));
    // The tree was not switched to texts, so this one leaves no trace and the item is written as
    // an empty element.
    child->setText(text("ignored without texts"));
    root->addNewChild(text("Empty"));

    EXPECT_EQ(saved(*tree), document(
                                "<!-- made by hand -->\n"
                                "<Settings zeta=\"1\" alpha=\"a&lt;b\">\n"
                                "\t<Item name=\"first\"/>\n"
                                "\t<Empty/>\n"
                                "</Settings>\n"));
}

TEST(XmlTreeTest, TextsAreWrittenOnlyWithTexts) {
    struct Case {
        bool withText;
        const char* expected;
    };
    // With texts, an element that has a text but no attributes stays on one line (Leaf), while
    // Tagged, with an attribute, gets its text on an indented line of its own. A text of the root
    // comes before its children.
    const Case cases[] = {
        {false, "<Doc>\n\t<Leaf/>\n\t<Tagged key=\"v\"/>\n</Doc>\n"},
        {true, "<Doc>\n\tbody\n\t<Leaf>x &amp; y</Leaf>\n\t<Tagged key=\"v\">\n\t\tinner\n\t</Tagged>\n</Doc>\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.withText);
        auto tree = adopt(new XmlTree);
        tree->setWithText(c.withText);
        XmlNode* root = tree->getRoot();
        root->setName(text("Doc"));
        root->setText(text("body"));
        root->addNewChild(text("Leaf"))->setText(text("x & y"));
        auto* tagged = static_cast<XmlNode*>(root->addNewChild(text("Tagged")));
        tagged->setAttribute(text("key"), text("v"));
        tagged->setText(text("inner"));
        EXPECT_EQ(saved(*tree), document(c.expected));
    }
}

TEST(XmlTreeTest, LoadsNamesAttributesAndStartLines) {
    auto tree = adopt(new XmlTree);
    ASSERT_TRUE(loadInto(*tree, "<?xml version=\"1.0\"?>\n"
                                "<a x=\"1\" y=\"2\">\n"
                                "\n"
                                "  <b>\n"
                                "    <c\n"
                                "       k=\"v\"/>\n"
                                "  </b>\n"
                                "</a>\n"));
    XmlNode* a = tree->getRoot();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(toUTF8(a->getName()), "a");
    EXPECT_EQ(a->getLine(), 2);
    EXPECT_EQ(toUTF8(a->getAttributes().keyAt(0)), "x");
    EXPECT_EQ(toUTF8(a->getAttributes().keyAt(1)), "y");
    EXPECT_EQ(toUTF8(a->getAttribute(text("y"))), "2");
    XmlNode* b = a->findXmlChild("b");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->getLine(), 4);
    EXPECT_EQ(b->getAttributes().count(), 0);
    XmlNode* c = b->findXmlChild("c");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->getLine(), 5);
    EXPECT_EQ(toUTF8(c->getAttribute(text("k"))), "v");
    EXPECT_EQ(c->getParentNode(), b);
    EXPECT_STREQ(c->getNameCString().text(), "c");
    EXPECT_TRUE(a->getText().isEmpty()) << "texts are not read by default";
    // "c" is a grandchild, below "b", and the search covers direct children only.
    EXPECT_EQ(a->findXmlChild("c"), nullptr);
}

TEST(XmlTreeTest, TextsAreReadOnlyWithTexts) {
    const std::string document = "<r>one<i>two</i>three</r>";
    for (bool withText : {false, true}) {
        SCOPED_TRACE(withText);
        auto tree = adopt(new XmlTree);
        tree->setWithText(withText);
        ASSERT_TRUE(loadInto(*tree, document));
        // The pieces around the child are joined without a separator: "one" and "three" give
        // "onethree", and "two" stays with its own element.
        EXPECT_EQ(toUTF8(tree->getRoot()->getText()), withText ? "onethree" : "");
        EXPECT_EQ(toUTF8(tree->getRoot()->getChildText(text("i"))), withText ? "two" : "");
    }
}

TEST(XmlTreeTest, SavedTreeLoadsBackTheSame) {
    auto tree = adopt(new XmlTree);
    tree->setWithText(true);
    XmlNode* root = tree->getRoot();
    root->setName(text("Root"));
    auto* item = static_cast<XmlNode*>(root->addNewChild(text("Item")));
    item->setAttribute(text("q"), text("\"quoted\" & <angled> \xC3\xA4"));
    // A text alone in its element is written on the element's line: it reads back as it was.
    root->addNewChild(text("Leaf"))->setText(text("t\xE2\x82\xAC <&>"));
    const std::string first = saved(*tree);

    auto again = adopt(new XmlTree);
    // The switch belongs to the tree and not to the document, so the second tree needs it as well
    // before loading.
    again->setWithText(true);
    ASSERT_TRUE(loadInto(*again, first));
    XmlNode* loaded = again->getRoot()->findXmlChild("Item");
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(toUTF8(loaded->getAttribute(text("q"))), "\"quoted\" & <angled> \xC3\xA4");
    EXPECT_EQ(toUTF8(again->getRoot()->getChildText(text("Leaf"))), "t\xE2\x82\xAC <&>");
    // The layout between elements is read as text of the parent.
    EXPECT_FALSE(again->getRoot()->getText().isEmpty());
}

TEST(XmlTreeTest, FailedLoadKeepsTheRootAndTellsWhy) {
    // In order: a closing tag that does not match, a second root element, an empty document, and
    // an attribute given twice.
    const char* const documents[] = {
        "<a><b></a>",
        "<a/><b/>",
        "",
        "<a x=\"1\" x=\"2\"/>",
    };
    for (const char* document : documents) {
        SCOPED_TRACE(document);
        auto tree = adopt(new XmlTree);
        ASSERT_TRUE(loadInto(*tree, "<kept/>"));
        // The pointer is kept to show that a failed load leaves the very same node in place, not
        // merely one that looks equal.
        XmlNode* before = tree->getRoot();
        EXPECT_FALSE(loadInto(*tree, document));
        EXPECT_EQ(tree->getRoot(), before);
        EXPECT_FALSE(tree->getErrorMessage().isEmpty());
        Variant message;
        // A script reads the same message through the property as native code gets from the
        // method.
        ASSERT_TRUE(tree->getProperty(message, "errorMessage"));
        EXPECT_EQ(toUTF8(message.asString()), toUTF8(tree->getErrorMessage()));
    }
}

TEST(XmlTreeTest, SaveWithoutRootFailsAndWritesNothing) {
    auto tree = adopt(new XmlTree);
    auto other = adopt(new Message);
    // The call succeeds although a Message is no XmlNode: the value is accepted and the root is
    // cleared, instead of the old root staying.
    EXPECT_TRUE(tree->setProperty("root", Variant(other->asUnknown())));
    EXPECT_EQ(tree->getRoot(), nullptr) << "anything but a node leaves the tree without root";
    Quorix::Test::TestStream stream;
    EXPECT_FALSE(tree->save(static_cast<IStream&>(stream)));
    EXPECT_EQ(stream.content(), "");
}

TEST(XmlTreeTest, CopiesShareWhatTheyShould) {
    auto tree = adopt(new XmlTree);
    tree->setWithText(true);
    auto copy = adopt(static_cast<XmlTree*>(tree->clone()));
    // A cloned tree is shallow: both trees hold the same root node, so a change below it shows in
    // both.
    EXPECT_EQ(copy->getRoot(), tree->getRoot()) << "a copied tree shares its root";
    EXPECT_TRUE(copy->isWithText());

    auto node = adopt(new XmlNode(text("n")));
    node->setAttribute(text("a"), text("1"));
    node->setComment(text("c"));
    node->setText(text("t"));
    node->setLine(7);
    node->addNewChild(text("kid"));
    auto twin = adopt(static_cast<XmlNode*>(node->clone()));
    EXPECT_EQ(toUTF8(twin->getComment()), "c");
    EXPECT_EQ(toUTF8(twin->getText()), "t");
    EXPECT_EQ(twin->getLine(), 7);
    ASSERT_NE(twin->findXmlChild("kid"), nullptr);
    // A cloned node gets children of its own, unlike its attributes, which both nodes go on
    // sharing.
    EXPECT_NE(twin->findXmlChild("kid"), node->findXmlChild("kid"));
    // Set after the cloning on purpose: only a shared attribute list can make it appear in the
    // twin.
    node->setAttribute(text("b"), text("2"));
    EXPECT_EQ(toUTF8(twin->getAttribute(text("b"))), "2") << "attributes are shared with the copy";
}

TEST(XmlTreeTest, ScriptBuildsAndQueriesNodes) {
    auto tree = adopt(new XmlTree);
    Variant rootValue;
    ASSERT_TRUE(tree->getProperty(rootValue, "root"));
    auto* root = nativeCast<XmlNode>(rootValue.objectValue());
    ASSERT_EQ(root, tree->getRoot());
    EXPECT_TRUE(root->setProperty("name", Quorix::Test::textValue("Top")));

    Variant made = call(*root, Message("newNode", Quorix::Test::textValue("Child")));
    auto* child = nativeCast<XmlNode>(made.objectValue());
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->getParentNode(), nullptr) << "a new node is not attached";
    // The number is stored as text, so the later query answers "42" as a string.
    call(*child, Message("setAttribute", Quorix::Test::textValue("size"), Variant(int32(42))));
    call(*root, Message("addChild", made));
    // A value that is no node is no error for the caller: the call still counts as handled, but
    // the number of children stays 1.
    call(*root, Message("addChild", Variant(int32(3))));
    EXPECT_EQ(root->countChildren(), 1) << "only nodes are added";
    // Drops the script's reference to the child. From here on the raw pointer "child" is valid
    // only because the tree owns the node.
    made.clear();
    ASSERT_EQ(root->countChildren(), 1) << "the tree holds the child";

    Variant found = call(*root, Message("findNode", Quorix::Test::textValue("Child")));
    ASSERT_EQ(nativeCast<XmlNode>(found.objectValue()), child);
    EXPECT_EQ(toUTF8(call(*child, Message("getAttribute", Quorix::Test::textValue("size"))).asString()), "42");
    EXPECT_EQ(toUTF8(call(*child, Message("getAttribute", Quorix::Test::textValue("none"))).asString()), "");
    // A missing node answers with a null object, while a missing attribute answers with an empty
    // text.
    Variant missing = call(*root, Message("findNode", Quorix::Test::textValue("Nobody")));
    EXPECT_EQ(missing.objectValue(), nullptr);

    Variant parent;
    ASSERT_TRUE(child->getProperty(parent, "parent"));
    EXPECT_EQ(nativeCast<XmlNode>(parent.objectValue()), root);
    ASSERT_TRUE(root->getProperty(parent, "parent"));
    EXPECT_EQ(parent.objectValue(), nullptr);

    EXPECT_TRUE(child->setProperty("text", Quorix::Test::textValue("words")));
    EXPECT_TRUE(child->setProperty("comment", Quorix::Test::textValue("note")));
    Variant value;
    ASSERT_TRUE(child->getProperty(value, "text"));
    EXPECT_EQ(toUTF8(value.asString()), "words");
    ASSERT_TRUE(child->getProperty(value, "comment"));
    EXPECT_EQ(toUTF8(value.asString()), "note");

    Variant iterator = call(*root, Message("newIterator"));
    auto* items = queryInterfaceOf<IIterator>(iterator.objectValue());
    ASSERT_NE(items, nullptr);
    EXPECT_FALSE(items->done());
    EXPECT_EQ(nativeObjectCast(items->nextObject()), static_cast<Object*>(child));
    EXPECT_TRUE(items->done());
    // The queried interface came with a reference that this test has to give back itself.
    items->release();

    // The comment set through the property is written before its element, but the text "words" is
    // left out because this tree does not write texts.
    EXPECT_EQ(saved(*tree), document("<Top>\n\t<!-- note -->\n\t<Child size=\"42\"/>\n</Top>\n"));
}

class XmlTreeFileTest : public Test::TempFolder {};

TEST_F(XmlTreeFileTest, SavesAndLoadsThroughFiles) {
    auto path = file("tree.xml");
    auto tree = adopt(new XmlTree);
    tree->getRoot()->setName(text("Package"));
    tree->getRoot()->addNewChild(text("Entry"));
    ASSERT_TRUE(tree->saveToFile(nativeUrl(path)));
    EXPECT_EQ(readBytes(path), document("<Package>\n\t<Entry/>\n</Package>\n"));

    auto loaded = adopt(new XmlTree);
    ASSERT_TRUE(loaded->loadFromFile(nativeUrl(path)));
    EXPECT_EQ(toUTF8(loaded->getRoot()->getName()), "Package");
    ASSERT_NE(loaded->getRoot()->findXmlChild("Entry"), nullptr);
    EXPECT_EQ(loaded->getRoot()->findXmlChild("Entry")->getLine(), 3);
}

}  // namespace
