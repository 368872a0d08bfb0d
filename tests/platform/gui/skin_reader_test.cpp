// The skin reader: good documents become element trees; broken ones are refused with the
// reason and the line of the fault.
#include "quorix/gui/skin.h"
#include "quorix/autoptr.h"
#include "test_stream.h"
#include "test_text.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

using namespace Quorix;
using Quorix::Test::toUTF8;

namespace skin_reader_test {

// The outcome of one read. Holding the tree in an AutoPtr frees the tests from releasing it, and
// the plain pointers they take from getChild are used only while this struct is alive. The result
// starts as a failure, so success has to come from the reader.
struct ReadResult {
    AutoPtr<ISkinElement> root;
    tresult result = kResultFailed;
    Error error;
};

// Runs the reader over a document held in memory. The stream is needed only during the call, while
// the tree and the error go back to the test in the result. The name "test.xml" is fixed because
// Documents compares it with the file named in each error.
ReadResult read(const std::string& document) {
    Quorix::Test::TestStream stream(document);
    ReadResult out;
    ISkinElement* root = nullptr;
    out.result = ReadSkinDocument(root, &stream, String::fromASCII("test.xml"), &out.error);
    // After a refusal the reader leaves null here, so the AutoPtr stays empty and tests as false.
    out.root = adopt(root);
    return out;
}

// Gives a std::string, so that EXPECT_EQ against a literal compares the characters and prints them
// when they differ.
std::string text(const CString& value) { return value.text(); }

// Follows one small document down the tree: the skin, the Forms group, the form and its label. The
// group is an element of its own, so the form is reached through two getChild calls and not
// straight from the root.
TEST(SkinReader, GoodDocumentsKeepTheirElements) {
    // The line breaks matter: they put the form on the third line, which getLine has to report.
    // The attribute "custom" has two escapes in it, a named one and a numeric one, to show that
    // values come back decoded.
    ReadResult out = read(
        "<Skin>\n"
        "  <Forms>\n"
        "    <Form name=\"A\" size=\"1,2,30,40\" custom=\"kept &amp; &#xE9;\">\n"
        "      <Label name=\"l\" title=\"T\"/>\n"
        "    </Form>\n"
        "  </Forms>\n"
        "</Skin>\n");
    // These two are assertions because everything below goes through the root, which is null after
    // a failed read.
    ASSERT_EQ(out.result, kResultOk) << toUTF8(out.error.message);
    ASSERT_TRUE(out.root);
    EXPECT_FALSE(out.error.failed());
    EXPECT_EQ(text(out.root->getClassName()), "Skin");
    // The line breaks and blanks around the Forms element are not counted as children, so the
    // count is 1.
    ASSERT_EQ(out.root->countChildren(), 1);
    ISkinElement* forms = out.root->getChild(0);
    ISkinElement* form = forms->getChild(0);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(text(form->getClassName()), "Form");
    EXPECT_EQ(form->getLine(), 3);
    // The name "custom" means nothing to the reader and is still kept. The escape for the
    // ampersand becomes one character, and character E9 becomes the two bytes C3 A9.
    EXPECT_EQ(text(form->getAttribute("custom")), "kept & \xC3\xA9");  // UTF-8
    EXPECT_TRUE(form->hasAttribute("size"));
    // An attribute that is not there reads as empty text, so hasAttribute is the way to tell a
    // missing one from one written as empty.
    EXPECT_FALSE(form->hasAttribute("title"));
    EXPECT_EQ(text(form->getAttribute("title")), "");
    // The form has name, size and custom, at indexes 0 to 2. Index 3 is therefore the first one
    // past the end, and asking for its name gives empty text.
    ASSERT_EQ(form->countAttributes(), 3);
    EXPECT_EQ(text(form->getAttributeName(0)), "name");
    EXPECT_EQ(text(form->getAttributeName(3)), "");
    // The form has one child, so 1 is just past the end and -1 just before the start. Both give
    // null, which lets a caller probe an index without asking for the count first.
    EXPECT_EQ(form->getChild(1), nullptr);
    EXPECT_EQ(form->getChild(-1), nullptr);
    EXPECT_EQ(text(form->getChild(0)->getAttribute("title")), "T");
}

// A table of documents, each read on its own. A refused one holds a single kind of fault, with
// line breaks placed so that the line expected tells the faulty element from its parent. The
// accepted ones fix rules too: in "every kind" form A includes B, which is declared only after it,
// so the order of declarations does not matter. In "minimum above preferred" no prefsize is
// written, and the size of 40 by 40 stands in for it against a minimum of 44 by 44.
TEST(SkinReader, Documents) {
    struct Case {
        const char* what;
        std::string document;
        Error::Code code;  // kNone: read
        int32 line;        // of the fault
        const char* message;  // a part of the reason
    } cases[] = {
        {"empty skin", "<Skin/>", Error::kNone, 0, ""},
        {"every kind",
         "<Skin>\n<Image name=\"I\" width=\"2\" height=\"3\" color=\"#FF000000\" border=\"#102030\" shape=\"ellipse\"/>\n"
         "<Image name=\"F\" file=\"images/a.png\"/>\n"
         "<Style name=\"S\"><Color name=\"c\" value=\"#10203040\"/><Metric name=\"m\" value=\"-1.5\"/>"
         "<Font name=\"f\" size=\"9\" style=\"bold\"/><Image name=\"i\" image=\"I\"/></Style>\n"
         "<Form name=\"A\" style=\"S\" options=\"horizontal border\" attach=\"left fill\"><Include form=\"B\"/>"
         "<ImageView image=\"I\"/><Delegate name=\"D\"/></Form>\n<Form name=\"B\"/>\n"
         "<WindowClass name=\"W\" form=\"A\"/>\n"
         "<Workspace name=\"X\"><Frame name=\"Main\" default=\"W\"/><Perspective name=\"P\"><Frame name=\"Q\"/>"
         "</Perspective></Workspace>\n</Skin>",
         Error::kNone, 0, ""},
        {"menu bar",
         "<MenuBar><Menu title=\"File\"><MenuItem category=\"File\" name=\"Quit\"/><Separator/>"
         "</Menu><Menu name=\"More\"/></MenuBar>",
         Error::kNone, 0, ""},
        {"menu within a menu", "<MenuBar><Menu title=\"File\">\n<Menu name=\"Sub\"/></Menu></MenuBar>",
         Error::kMalformed, 2, "menu within a menu"},

        {"not XML", "<Skin>\n<Form name=\"A\">\n</Skin>", Error::kMalformed, 3, "line 3"},
        {"no document", "", Error::kMalformed, 1, ""},
        {"other root", "\n<Theme/>", Error::kWrongRoot, 2, "Theme"},
        {"unknown declaration", "<Skin>\n<Frm name=\"A\"/></Skin>", Error::kMalformed, 2, "Frm"},
        {"form twice", "<Skin>\n<Form name=\"A\"/>\n<Form name=\"A\"/></Skin>", Error::kMalformed, 3, "twice"},
        {"nameless image", "<Skin><Images>\n<Image file=\"a.png\"/></Images></Skin>", Error::kMalformed, 2,
         "without a name"},
        {"image leaves the skin", "<Skin>\n<Image name=\"I\" file=\"../secret.png\"/></Skin>", Error::kMalformed, 2,
         "not a path inside"},
        {"image at an absolute path", "<Skin>\n<Image name=\"I\" file=\"/etc/a.png\"/></Skin>", Error::kMalformed, 2,
         "not a path inside"},
        {"drawn image too large",
         "<Skin>\n<Image name=\"I\" width=\"1025\" height=\"1\" color=\"#FF000000\"/></Skin>", Error::kMalformed, 2,
         "width"},
        {"drawn image without height", "<Skin>\n<Image name=\"I\" width=\"4\" color=\"#FF000000\"/></Skin>",
         Error::kMalformed, 2, "height"},
        {"bad colour", "<Skin>\n<Image name=\"I\" width=\"4\" height=\"4\" color=\"red\"/></Skin>", Error::kMalformed,
         2, "red"},
        {"unknown shape",
         "<Skin>\n<Image name=\"I\" width=\"4\" height=\"4\" color=\"#FF000000\" shape=\"star\"/></Skin>",
         Error::kMalformed, 2, "star"},
        {"image of frames", "<Skin>\n<Image name=\"I\" file=\"images/a.png\" frames=\"a b+c\"/></Skin>",
         Error::kNone, 0, ""},
        {"frames of a drawn image",
         "<Skin>\n<Image name=\"I\" width=\"4\" height=\"4\" color=\"#FF000000\" frames=\"a b\"/></Skin>",
         Error::kMalformed, 2, "only an image file"},
        {"no frame named", "<Skin>\n<Image name=\"I\" file=\"images/a.png\" frames=\" \"/></Skin>",
         Error::kMalformed, 2, "no frame"},
        {"a frame named twice", "<Skin>\n<Image name=\"I\" file=\"images/a.png\" frames=\"a b a\"/></Skin>",
         Error::kMalformed, 2, "twice"},
        {"metric without number", "<Skin><Style name=\"S\">\n<Metric name=\"m\" value=\"1,5\"/></Style></Skin>",
         Error::kMalformed, 2, "number"},
        {"font of size 0", "<Skin><Style name=\"S\">\n<Font name=\"f\" size=\"0\"/></Style></Skin>",
         Error::kMalformed, 2, "size"},
        {"unknown font style", "<Skin><Style name=\"S\">\n<Font name=\"f\" style=\"wide\"/></Style></Skin>",
         Error::kMalformed, 2, "wide"},
        {"style image undeclared", "<Skin><Style name=\"S\">\n<Image name=\"i\" image=\"None\"/></Style></Skin>",
         Error::kMalformed, 2, "None"},
        {"bad size", "<Skin><Form name=\"A\">\n<View size=\"1,2,3\"/></Form></Skin>", Error::kMalformed, 2,
         "x,y,width,height"},
        {"negative width", "<Skin><Form name=\"A\">\n<View size=\"1,2,-3,4\"/></Form></Skin>", Error::kMalformed, 2,
         "x,y,width,height"},
        {"unknown attachment", "<Skin><Form name=\"A\">\n<View attach=\"middle\"/></Form></Skin>",
         Error::kMalformed, 2, "middle"},
        {"unknown option", "<Skin><Form name=\"A\">\n<View options=\"shiny\"/></Form></Skin>", Error::kMalformed, 2,
         "shiny"},
        {"every layout word",
         "<Skin><Form name=\"A\" layout=\"column\" margin=\"8\" spacing=\"4\" wrap=\"true\" overflow=\"more\">"
         "<View name=\"a\" size=\"0,0,80,44\" minsize=\"44,44\" prefsize=\"120,44\" stretch=\"2\" cross=\"center\""
         " priority=\"-3\" layout=\"row\"/><View name=\"more\" size=\"0,0,44,44\"/></Form></Skin>",
         Error::kNone, 0, ""},
        {"unknown layout", "<Skin><Form name=\"A\">\n<View layout=\"grid\"/></Form></Skin>", Error::kMalformed, 2,
         "unknown layout \"grid\""},
        {"negative spacing", "<Skin><Form name=\"A\">\n<View layout=\"row\" spacing=\"-2\"/></Form></Skin>",
         Error::kMalformed, 2, "the spacing \"-2\""},
        {"margin of no number", "<Skin>\n<Form name=\"A\" margin=\"wide\"/></Skin>", Error::kMalformed, 2,
         "the margin \"wide\""},
        {"wrap of another word", "<Skin><Form name=\"A\">\n<View layout=\"row\" wrap=\"yes\"/></Form></Skin>",
         Error::kMalformed, 2, "wrap is \"yes\""},
        {"minimum size of one number", "<Skin><Form name=\"A\">\n<View minsize=\"44\"/></Form></Skin>",
         Error::kMalformed, 2, "minimum size \"44\""},
        {"negative preferred size", "<Skin><Form name=\"A\">\n<View prefsize=\"10,-1\"/></Form></Skin>",
         Error::kMalformed, 2, "preferred size \"10,-1\""},
        {"minimum above preferred", "<Skin><Form name=\"A\">\n<View size=\"0,0,40,40\" minsize=\"44,44\"/></Form></Skin>",
         Error::kMalformed, 2, "larger than the preferred size"},
        {"priority of no number", "<Skin><Form name=\"A\">\n<View priority=\"high\"/></Form></Skin>",
         Error::kMalformed, 2, "priority \"high\""},
        {"stretch in an attach container", "<Skin><Form name=\"A\">\n<View stretch=\"1\"/></Form></Skin>",
         Error::kMalformed, 2, "stretch outside a row or column"},
        {"negative stretch", "<Skin><Form name=\"A\" layout=\"row\">\n<View stretch=\"-1\"/></Form></Skin>",
         Error::kMalformed, 2, "stretch \"-1\""},
        {"unknown cross placement", "<Skin><Form name=\"A\" layout=\"row\">\n<View cross=\"middle\"/></Form></Skin>",
         Error::kMalformed, 2, "cross placement \"middle\""},
        {"cross in an attach container", "<Skin><Form name=\"A\">\n<View cross=\"center\"/></Form></Skin>",
         Error::kMalformed, 2, "cross outside a row or column"},
        {"overflow naming no child",
         "<Skin><Form name=\"A\">\n<View layout=\"row\" overflow=\"more\"><View name=\"less\"/></View></Form></Skin>",
         Error::kMalformed, 2, "the overflow \"more\" names no child"},
        {"overflow of an attach container",
         "<Skin><Form name=\"A\">\n<View overflow=\"more\"><View name=\"more\"/></View></Form></Skin>",
         Error::kMalformed, 2, "overflow outside a row or column"},
        {"undeclared style", "<Skin><Form name=\"A\">\n<View style=\"Nope\"/></Form></Skin>", Error::kMalformed, 2,
         "Nope"},
        {"include of an undeclared form", "<Skin><Form name=\"A\">\n<Include form=\"B\"/></Form></Skin>",
         Error::kMalformed, 2, "B"},
        {"form including itself", "<Skin>\n<Form name=\"A\"><View><Include form=\"A\"/></View></Form></Skin>",
         Error::kMalformed, 2, "includes itself"},
        {"forms including each other",
         "<Skin>\n<Form name=\"A\"><Include form=\"B\"/></Form>\n<Form name=\"B\"><Include form=\"A\"/></Form></Skin>",
         Error::kMalformed, 0, "includes itself"},
        {"image view of an undeclared image", "<Skin><Form name=\"A\">\n<ImageView image=\"X\"/></Form></Skin>",
         Error::kMalformed, 2, "X"},
        {"nameless delegate", "<Skin><Form name=\"A\">\n<Delegate/></Form></Skin>", Error::kMalformed, 2,
         "delegate"},
        {"window class of an undeclared form", "<Skin>\n<WindowClass name=\"W\" form=\"F\"/></Skin>",
         Error::kMalformed, 2, "F"},
        {"frame of an undeclared window class",
         "<Skin><Workspace name=\"X\">\n<Frame name=\"Main\" default=\"Start\"/></Workspace></Skin>",
         Error::kMalformed, 2, "Start"},
        {"nameless frame", "<Skin><Workspace name=\"X\"><Perspective name=\"P\">\n<Frame/></Perspective></Workspace></Skin>",
         Error::kMalformed, 2, "frame"},
        {"unknown workspace entry", "<Skin><Workspace name=\"X\">\n<Window/></Workspace></Skin>", Error::kMalformed,
         2, "Window"},
        {"menu item without command", "<MenuBar><Menu title=\"File\">\n<MenuItem title=\"Quit\"/></Menu></MenuBar>",
         Error::kMalformed, 2, "category"},
        {"item outside a menu", "<MenuBar>\n<MenuItem category=\"File\" name=\"Quit\"/></MenuBar>",
         Error::kMalformed, 2, "MenuItem"},
    };
    for (const Case& c : cases) {
        // Names the case in each failure message, since the checks below are shared by the whole
        // table.
        SCOPED_TRACE(c.what);
        ReadResult out = read(c.document);
        // A document that should be read has no fault to compare, so its line and message in the
        // table are not used.
        if (c.code == Error::kNone) {
            EXPECT_EQ(out.result, kResultOk) << toUTF8(out.error.message);
            EXPECT_TRUE(out.root);
            continue;
        }
        EXPECT_EQ(out.result, kResultFailed);
        // A refusal gives no partial tree, even when the elements before the fault were good.
        EXPECT_FALSE(out.root);
        EXPECT_EQ(out.error.code, c.code);
        if (c.line > 0)
            EXPECT_EQ(out.error.line, c.line);
        else
            EXPECT_GT(out.error.line, 0);
        EXPECT_EQ(toUTF8(out.error.file), "test.xml");
        // Only a part of the reason is compared, so the wording around it may change. An empty
        // part is found at position 0 of any message, so "no document" passes here with whatever
        // reason is given.
        EXPECT_NE(toUTF8(out.error.message).find(c.message), std::string::npos) << toUTF8(out.error.message);
    }
}

// Checks the depth limit in two ways: elements written inside each other, and forms that are
// shallow themselves but become deep through their includes.
TEST(SkinReader, NestingDeeperThanTheLimitIsRefused) {
    // The skin is level 1 and the form level 2, so both loops start at 2 and add depth - 2 views.
    // A depth of 5 gives the skin, the form and three views.
    auto nested = [](int32 depth) {
        std::string document = "<Skin><Form name=\"A\">";
        for (int32 i = 2; i < depth; i++)
            document += "<View>";
        for (int32 i = 2; i < depth; i++)
            document += "</View>";
        return document + "</Form></Skin>";
    };
    // The limit itself is still accepted and one level more is refused, which pins the comparison
    // exactly.
    EXPECT_EQ(read(nested(kMaxSkinDepth)).result, kResultOk);
    ReadResult deep = read(nested(kMaxSkinDepth + 1));
    EXPECT_EQ(deep.result, kResultFailed);
    EXPECT_EQ(deep.error.code, Error::kTooDeep);
    EXPECT_EQ(deep.error.line, 1);

    // A chain of includes deeper than the limit, each form within it.
    std::string chain = "<Skin>";
    // Each form is written with one element inside it, so the text itself stays shallow and the
    // depth comes from following the includes. The loop writes kMaxSkinDepth + 2 forms, F0
    // onwards, each including the next.
    for (int32 i = 0; i <= kMaxSkinDepth + 1; i++)
        chain += "<Form name=\"F" + std::to_string(i) + "\"><Include form=\"F" + std::to_string(i + 1) + "\"/></Form>";
    // The last form includes nothing and ends the chain. Without it the final include would name
    // an undeclared form, and the skin would be refused for that instead.
    chain += "<Form name=\"F" + std::to_string(kMaxSkinDepth + 2) + "\"/></Skin>";
    ReadResult included = read(chain);
    EXPECT_EQ(included.result, kResultFailed);
    EXPECT_NE(toUTF8(included.error.message).find("too deep"), std::string::npos);
}

// Forms that include the next form twice, levels deep: the first form builds 2^(levels+1) - 1
// views.
std::string doublingIncludes(int32 levels) {
    // With 2 levels, F0 includes F1 twice and F1 includes F2 twice, which makes 1 + 2 + 4 = 7
    // views, or 2^3 - 1. The text grows by one form a level while the views double.
    std::string document = "<Skin>";
    for (int32 i = 0; i < levels; i++) {
        const std::string next = "F" + std::to_string(i + 1);
        document += "\n<Form name=\"F" + std::to_string(i) + "\"><Include form=\"" + next + "\"/><Include form=\"" +
                    next + "\"/></Form>";
    }
    // The form that ends the doubling has no includes, so every include before it finds a declared
    // form.
    return document + "\n<Form name=\"F" + std::to_string(levels) + "\"/></Skin>";
}

// Checks the limit on what one form builds once its includes are followed. Such a skin can be
// short and shallow, so neither its length nor its depth gives the size away.
TEST(SkinReader, AFormThatBuildsTooManyViewsIsRefused) {
    // 2^14 - 1 views fit, 2^15 - 1 do not.
    ASSERT_LT((1 << 14) - 1, kMaxSkinFormViews);
    // If the limit is ever moved out of this range, the test stops here and not at a puzzling
    // result below. The numbers are 16383 views for 13 levels and 32767 for 14, on either side of
    // the 20000 named in the message.
    ASSERT_GT((1 << 15) - 1, kMaxSkinFormViews);
    ReadResult fits = read(doublingIncludes(13));
    EXPECT_EQ(fits.result, kResultOk) << toUTF8(fits.error.message);
    ReadResult over = read(doublingIncludes(14));
    EXPECT_EQ(over.result, kResultFailed);
    EXPECT_FALSE(over.root);
    // The code differs from the kTooDeep of nested elements, so a caller can tell the two limits
    // apart.
    EXPECT_EQ(over.error.code, Error::kTooLarge);
    EXPECT_EQ(over.error.line, 2);  // the form at the top
    EXPECT_NE(toUTF8(over.error.message).find("\"F0\" builds more than 20000 views"), std::string::npos)
        << toUTF8(over.error.message);

    // The skin of the test data: 24 levels, 2^25 - 1 views, refused before anything is built.
    std::ifstream file(std::string(TESSALY_DATA_DIR) + "/gui/skin_doubling_includes.xml", std::ios::binary);
    // Without this check a missing file would be read as an empty document. That is refused as
    // well, but as kMalformed, and the failure would point at the reader and not at the test data.
    ASSERT_TRUE(file) << "missing test data";
    // The extra parentheses around the first iterator are needed: without them the line would
    // declare a function named document.
    const std::string document((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ReadResult data = read(document);
    EXPECT_EQ(data.result, kResultFailed);
    EXPECT_EQ(data.error.code, Error::kTooLarge);
    EXPECT_NE(toUTF8(data.error.message).find("views with its includes"), std::string::npos)
        << toUTF8(data.error.message);

    // Many forms that each include one small form stay within the limit: the count is per form.
    std::string wide = "<Skin><Form name=\"Small\"><View/><View/></Form>";
    // By the count used above, Small builds 3 views, itself and two inside it, so each of these
    // forms builds 1 + 100 * 3 = 301. Including the same form many times side by side is allowed
    // and is not taken for a form that includes itself.
    for (int32 i = 0; i < 50; i++) {
        wide += "<Form name=\"W" + std::to_string(i) + "\">";
        for (int32 j = 0; j < 100; j++)
            wide += "<Include form=\"Small\"/>";
        wide += "</Form>";
    }
    ReadResult many = read(wide + "</Skin>");
    EXPECT_EQ(many.result, kResultOk) << toUTF8(many.error.message);
}

TEST(SkinReader, NoStreamIsRefused) {
    // A pointer that is not null and is never followed. It shows that the reader itself clears the
    // root on failure, which a root starting as null could not show.
    ISkinElement* root = reinterpret_cast<ISkinElement*>(1);
    Error error;
    EXPECT_EQ(ReadSkinDocument(root, nullptr, String::fromASCII("none.xml"), &error), kResultFailed);
    EXPECT_EQ(root, nullptr);
    EXPECT_EQ(error.code, Error::kCannotOpen);
    // Without an error to fill.
    Quorix::Test::TestStream stream("<Skin><Bad/></Skin>");
    // The document is faulty on purpose: its unknown element takes the reader to the point where
    // it has a reason to report, and there it has to cope with having no error to write to.
    EXPECT_EQ(ReadSkinDocument(root, &stream, String(), nullptr), kResultFailed);
    EXPECT_EQ(root, nullptr);
}

}  // namespace skin_reader_test
