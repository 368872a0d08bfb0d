// Parameter look-up by a path given as bytes (a packet's path field) against the look-up by a
// String, over a tree with equal prefixes, duplicate names, a non-ASCII and a control-character
// name, a node that is no UniversalComponent, a findChild of its own, named lists, and the
// tree changed by renames and removals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quorix/component/universalcomponent.h"
#include "quorix/params/parameters.h"

using namespace Quorix;

namespace path_lookup_test {

// A component whose children and parameters tests rename.
// Its findChild is findChildNode's, so it answers a name's bytes from the child index, as the
// protocol's trees do.
class Renamable : public UniversalComponent {
public:
    explicit Renamable(const String& name) : UniversalComponent(name) {}
    void rename(const char* utf8) { setName(String::fromUTF8(utf8)); }
    IObjectNode* findChildByText(const char* name, int32 length) const override {
        ObjectNode* child = findChildNode(name, length);
        return child ? child->asObjectNode() : nullptr;
    }
};

// Answers "focus" with a node outside its child list, any other name as usual.
class Redirecting : public UniversalComponent {
public:
    explicit Redirecting(const String& name) : UniversalComponent(name) {}
    UniversalComponent* focus = nullptr;
    IObjectNode* findChild(const String& name) const override {
        if (focus && name == String::fromASCII("focus"))
            return focus->asObjectNode();
        return UniversalComponent::findChild(name);
    }
};

Renamable* addChannel(UniversalComponent& parent, const char* utf8Name, int parameters) {
    auto* channel = new Renamable(String::fromUTF8(utf8Name));
    parent.addChild(adopt(channel));
    for (int p = 0; p < parameters; p++)
        channel->getParameters().addInteger(0, 127, MutableCString(("p" + std::to_string(p)).c_str()), p);
    return channel;
}

struct Tree {
    AutoPtr<Renamable> root = adopt(new Renamable(String()));  // answers bytes from its index
    Renamable* first = nullptr;       // "ch1", the first of two
    Renamable* second = nullptr;      // "ch1" again
    Renamable* small = nullptr;       // a few parameters: searched in order
    Renamable* umlaut = nullptr;      // "Kanäle"
    Redirecting* redirecting = nullptr;
    UniversalComponent* focus = nullptr;
    IParameter* rootLevel = nullptr;
    IParameter* firstP0 = nullptr;    // the first of two "p0"
    IParameter* listed = nullptr;     // "@sends[0]" of ch2

    Tree() {
        first = addChannel(*root, "ch1", 12);
        firstP0 = first->getParameters().findParameter("p0");
        first->getParameters().addInteger(0, 1, "p0", 99);  // second of the name
        for (const char* name : {"ch10", "ch1x", "ch", "ch2", "ch3", "ch4", "ch5", "ch6", "ch7", ".."})
            addChannel(*root, name, 10);
        second = addChannel(*root, "ch1", 12);
        small = addChannel(*root, "small", 3);
        umlaut = addChannel(*root, "Kan\xC3\xA4le", 9);
        addChannel(*root, "a\x01" "b", 9);
        addChannel(*first, "inner", 9);
        addChannel(*first, "inner", 9);  // a second "inner"
        // Names longer than a short name's room, and a child of two long names under one.
        Renamable* longer = addChannel(*root, "a-channel-of-a-long-name", 3);
        longer->getParameters().addInteger(0, 1, "a-parameter-of-17", 0);
        longer->getParameters().addInteger(0, 1, "a-parameter-of-16", 0);
        addChannel(*longer, "inner-of-a-long-name", 9);
        redirecting = new Redirecting(String::fromASCII("redirecting"));
        root->addChild(adopt(redirecting));
        focus = addChannel(*root, "hidden", 9);
        redirecting->focus = focus;
        addChannel(*redirecting, "focus", 9);  // in the list, yet the override answers first
        auto* plain = new Component(String::fromASCII("plain"));
        root->addChild(adopt(plain));
        plain->getParameters().addInteger(0, 1, "p0", 0);
        rootLevel = root->getParameters().addFloat(0, 1, "level", 1);
        for (UniversalComponent* owner : {child("ch3"), static_cast<UniversalComponent*>(small)})
            for (const char* name : {"q?", "q\xE4", "q\x01", "q"})
                owner->getParameters().addInteger(0, 1, name, 0);
        listed = child("ch2")->getParameters().addToList("sends", adopt((new IntParam(0, 9, "send"))->asParameter()), 50);
    }
    ~Tree() { root->removeAllChildren(); }

    // The child of the root by findChild, and a parameter of it by name.
    UniversalComponent* child(const char* name) const {
        return dynamic_cast<UniversalComponent*>(nativeObjectCast(root->findChild(String::fromASCII(name))));
    }
    IParameter* parameter(const char* childName, const char* name) const {
        return child(childName)->getParameters().findParameter(name);
    }
};

// The look-up by a String, as the path's bytes read up to a 0 make it.
IParameter* byString(const UniversalComponent& root, const std::string& bytes) {
    return root.findParameterByPath(String::fromASCII(bytes.c_str()));
}

IParameter* byBytes(const UniversalComponent& root, const std::string& bytes) {
    return root.findParameterByPath(bytes.data(), int32(bytes.size()));
}

// Every parameter path of the tree, then paths that differ from those in a few bytes.
std::vector<std::string> pathsOf(const UniversalComponent& root) {
    std::vector<std::string> paths = {
        "", "/", "//", "level", "/level", "level/", "ch1", "ch1/", "ch1//p0", "/ch1/p0", "ch1/p0/", "ch1/p",
        "ch1/p00", "ch1/P0", "ch1/missing", "missing/p0", "ch/p0", "ch10/p3", "ch1x/p3", "ch1/inner/p3",
        "ch1//inner//p3", "ch1/inner/p", "../ch1/p0", "../p0", "ch1/../ch1/p0", "small/p2", "small/p3",
        "Kan\xC3\xA4le/p0", "Kan\xE4le/p0", "Kanle/p0", "ch1/p\xC3\xA4", "ab/p0", "a\x01" "b/p0",
        "ch1\x01/p0", "ch1/p0\x7F", "redirecting/focus/p1", "redirecting/p1", "hidden/p1", "plain/p0",
        "plain", "ch2/@sends[0]", "ch2/@sends[1]", "ch2/@sends", "ch2/@none[0]", "@sends[0]",
        "ch1/p0 ", " ch1/p0", "ch1/ p0", "ch3/q\xE4", "ch3/q\xC3\xA4", "ch3/q?", "ch3/q\x01", "small/q\xE4",
        "small/q\xFF", "small/q\x01", "ch3/q\x02", "a-channel-of-a-long-name/a-parameter-of-1",
        "a-channel-of-a-long-name/a-parameter-of-170", "a-channel-of-a-long-nam/p0",
        "a-channel-of-a-long-name/inner-of-a-long-name/p8", "a-channel-of-a-long-name/inner-of-a-long-nameX/p8", std::string("ch1/p0\0junk", 11), std::string("\0ch1/p0", 7)};
    for (int32 i = 0; i < root.countChildren(); i++) {
        auto* child = dynamic_cast<UniversalComponent*>(nativeObjectCast(root.getChildAt(i)));
        if (!child)
            continue;
        const std::string name = MutableCString(child->getName(), Encoding::kUTF8).text();
        for (int32 p = 0; p < child->countParameters(); p++)
            paths.push_back(name + "/" + child->getParameterAt(p)->getName().text());
    }
    return paths;
}

void expectSameAnswers(const Tree& tree, const char* when) {
    SCOPED_TRACE(when);
    for (const std::string& path : pathsOf(*tree.root))
        EXPECT_EQ(byBytes(*tree.root, path), byString(*tree.root, path)) << '"' << path << '"';
}

TEST(PathLookupTest, BytesFindWhatTheStringFinds) {
    Tree tree;
    expectSameAnswers(tree, "as built");

    // A few answers named, so that both look-ups going wrong together shows too.
    struct Case {
        std::string path;
        IParameter* expected;
    };
    const Case cases[] = {
        {"level", tree.rootLevel},
        {"ch1/p0", tree.firstP0},
        {"ch1/p3", tree.parameter("ch1", "p3")},
        {"ch1//p3", tree.parameter("ch1", "p3")},
        {"ch10/p3", tree.parameter("ch10", "p3")},
        {"ch1x/p3", tree.parameter("ch1x", "p3")},
        {"ch/p3", tree.parameter("ch", "p3")},
        {"../p3", tree.parameter("..", "p3")},
        {"small/p2", tree.small->getParameters().findParameter("p2")},
        {"small/p", nullptr},
        {"small/p22", nullptr},
        {"ch1/p", nullptr},
        {"ch1/p00", nullptr},
        {"ch1/P0", nullptr},
        {"c/p0", nullptr},
        {"ch1/inner", nullptr},
        {"redirecting/focus/p1", tree.focus->getParameters().findParameter("p1")},
        {"ch2/@sends[0]", tree.listed},
        {"plain/p0", nullptr},
        {std::string("ch1/p0\0junk", 11), tree.firstP0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(byBytes(*tree.root, c.path), c.expected) << c.path;
    EXPECT_NE(tree.parameter("ch10", "p3"), tree.parameter("ch1", "p3"));
    EXPECT_NE(tree.focus->getParameters().findParameter("p1"), nullptr);
}

TEST(PathLookupTest, BytesFollowRenamesAndRemovals) {
    Tree tree;
    ASSERT_EQ(byBytes(*tree.root, "ch1/p1"), tree.first->getParameters().findParameter("p1"));

    // The first "ch1" renamed: the second answers; renamed back, the first again.
    tree.first->rename("renamed");
    expectSameAnswers(tree, "first ch1 renamed");
    EXPECT_EQ(byBytes(*tree.root, "ch1/p1"), tree.second->getParameters().findParameter("p1"));
    EXPECT_EQ(byBytes(*tree.root, "renamed/p1"), tree.first->getParameters().findParameter("p1"));
    tree.first->rename("ch1");
    expectSameAnswers(tree, "renamed back");
    EXPECT_EQ(byBytes(*tree.root, "ch1/p1"), tree.first->getParameters().findParameter("p1"));

    // A later child renamed to an earlier one's name stays behind it.
    tree.small->rename("ch2");
    expectSameAnswers(tree, "small renamed ch2");
    EXPECT_EQ(byBytes(*tree.root, "ch2/p2"), tree.root->findParameterByPath(String::fromASCII("ch2/p2")));
    EXPECT_NE(byBytes(*tree.root, "ch2/p2"), tree.small->getParameters().findParameter("p2"));

    // Parameters renamed: the first "p0" gives way, then a later one takes an earlier name.
    tree.firstP0->setName("q0");
    expectSameAnswers(tree, "p0 renamed");
    EXPECT_EQ(byBytes(*tree.root, "ch1/q0"), tree.firstP0);
    EXPECT_NE(byBytes(*tree.root, "ch1/p0"), nullptr);
    EXPECT_NE(byBytes(*tree.root, "ch1/p0"), tree.firstP0);
    tree.first->getParameters().findParameter("p11")->setName("p1");
    expectSameAnswers(tree, "p11 renamed p1");
    EXPECT_EQ(byBytes(*tree.root, "ch1/p11"), nullptr);

    // Removals: a parameter, then the first "ch1" itself.
    IParameter* p5 = tree.first->getParameters().findParameter("p5");
    ASSERT_TRUE(tree.first->getParameters().remove(p5));
    const AutoPtr<IParameter> removed = adopt(p5);  // the list's reference, handed back
    expectSameAnswers(tree, "p5 removed");
    EXPECT_EQ(byBytes(*tree.root, "ch1/p5"), nullptr);
    ASSERT_TRUE(tree.root->removeChild(tree.first));
    const AutoPtr<ObjectNode> gone = adopt(static_cast<ObjectNode*>(tree.first));
    expectSameAnswers(tree, "first ch1 removed");
    EXPECT_EQ(byBytes(*tree.root, "ch1/p1"), tree.second->getParameters().findParameter("p1"));
}

}  // namespace path_lookup_test
