/*
 * Checks the nodes of which search expressions are built: conditions hold a property and a value,
 * junctions hold two other nodes. Both are read through one interface, where the parts that a kind
 * does not use come back null or empty. The create functions hand out the new node through a
 * pointer argument, which receive() supplies from an AutoPtr. The remaining tests let go of
 * operands, texts and objects after creation, to show that the node keeps what it needs by itself.
 */
#include "quorix/storage/searchexpression.h"

#include "quorix/autoptr.h"

#include <gtest/gtest.h>

#include <string>

using namespace Quorix;

namespace {

AutoPtr<ISearchExpression> equal(const char* property, const Variant& value) {
    AutoPtr<ISearchExpression> node;
    SearchExpression::createEqual(node.receive(), property, value);
    return node;
}

TEST(SearchExpressionTest, ConditionsKeepTheirKindPropertyAndValue) {
    struct Case {
        const char* name;
        // Both functions share this signature, so one loop can check them; createMatch is checked
        // apart, with a text as its value.
        void (*create)(ISearchExpression**, const CString&, const Variant&);
        int32 kind;
    };
    const Case cases[] = {
        {"equal", SearchExpression::createEqual, ISearchExpression::kEqual},
        {"not equal", SearchExpression::createNotEqual, ISearchExpression::kNotEqual},
    };
    for (const auto& c : cases) {
        AutoPtr<ISearchExpression> node;
        c.create(node.receive(), "classID", Variant(int64(42)));
        ASSERT_NE(node, nullptr) << c.name;
        EXPECT_EQ(node->getKind(), c.kind) << c.name;
        EXPECT_EQ(std::string(node->getProperty().text()), "classID") << c.name;
        EXPECT_EQ(node->getValue().asInt(), 42) << c.name;
        EXPECT_EQ(node->getLeft(), nullptr) << c.name;
        EXPECT_EQ(node->getRight(), nullptr) << c.name;
        EXPECT_EQ(node->getReserved(), 0) << c.name;
    }

    AutoPtr<ISearchExpression> match;
    SearchExpression::createMatch(match.receive(), "title", String::fromASCII("grand piano"));
    ASSERT_NE(match, nullptr);
    EXPECT_EQ(match->getKind(), ISearchExpression::kMatch);
    EXPECT_EQ(std::string(match->getProperty().text()), "title");
    // The kind of the value is checked first, so that asString below reads a value known to be a
    // string.
    ASSERT_TRUE(match->getValue().isString());
    EXPECT_EQ(match->getValue().asString(), String::fromASCII("grand piano"));
}

TEST(SearchExpressionTest, JunctionsHoldTheirOperands) {
    struct Case {
        const char* name;
        void (*create)(ISearchExpression**, ISearchExpression*, ISearchExpression*);
        int32 kind;
    };
    const Case cases[] = {
        {"and", SearchExpression::createAnd, ISearchExpression::kAnd},
        {"or", SearchExpression::createOr, ISearchExpression::kOr},
    };
    for (const auto& c : cases) {
        AutoPtr<ISearchExpression> left = equal("a", Variant(int64(1)));
        AutoPtr<ISearchExpression> right = equal("b", Variant(int64(2)));
        // These plain pointers hold no reference. They serve to compare identity once the AutoPtrs
        // are cleared, when only the node keeps the operands alive.
        ISearchExpression* leftNode = left.get();
        ISearchExpression* rightNode = right.get();
        AutoPtr<ISearchExpression> node;
        c.create(node.receive(), left.get(), right.get());
        ASSERT_NE(node, nullptr) << c.name;
        // The caller's references go; the node's keep the operands alive.
        left = nullptr;
        right = nullptr;
        EXPECT_EQ(node->getKind(), c.kind) << c.name;
        // A wrong operand must end the test here, because the operands are dereferenced below.
        ASSERT_EQ(node->getLeft(), leftNode) << c.name;
        ASSERT_EQ(node->getRight(), rightNode) << c.name;
        EXPECT_EQ(std::string(node->getLeft()->getProperty().text()), "a") << c.name;
        EXPECT_EQ(node->getRight()->getValue().asInt(), 2) << c.name;
        // A junction has no property or value of its own; "a" and 2 are found only in its
        // operands.
        EXPECT_TRUE(node->getProperty().isEmpty()) << c.name;
        EXPECT_EQ(node->getValue().getKind(), Variant::kEmpty) << c.name;
        EXPECT_EQ(node->getReserved(), 0) << c.name;
    }

    // A null operand stays null.
    AutoPtr<ISearchExpression> right = equal("b", Variant(int64(2)));
    AutoPtr<ISearchExpression> node;
    // The node is still made, and the other operand stays on the right instead of moving to the
    // empty side.
    SearchExpression::createOr(node.receive(), nullptr, right.get());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getLeft(), nullptr);
    EXPECT_EQ(node->getRight(), right.get());
}

TEST(SearchExpressionTest, ConditionKeepsItsStringValueAndPropertyAlive) {
    // Declared outside the block, so that the node outlives the text, the variant and the property
    // it was made from.
    AutoPtr<ISearchExpression> node;
    {
        // A Variant of a String holds no reference of its own: the node must take one.
        String text = String::fromASCII("Presets/Piano");
        // Gives the text data of its own, so that no other holder of the same characters could
        // keep it alive in place of the node.
        text.makeUnique();
        Variant value(text);
        MutableCString property("subFolder");
        SearchExpression::createEqual(node.receive(), property, value);
        // The node must hold its own copy of the property: changing the caller's string leaves
        // "subFolder" in place.
        property = "changed";
    }
    ASSERT_NE(node, nullptr);
    ASSERT_TRUE(node->getValue().isString());
    EXPECT_EQ(node->getValue().asString(), String::fromASCII("Presets/Piano"));
    EXPECT_EQ(std::string(node->getProperty().text()), "subFolder");
}

TEST(SearchExpressionTest, ConditionKeepsItsObjectValueAlive) {
    // The plain pointer is for reading the count only; held takes over the reference that came
    // with new.
    Object* object = new Object;
    AutoPtr<IObject> held = adopt(object->asObject());
    AutoPtr<ISearchExpression> node = equal("owner", Variant(static_cast<IUnknown*>(held.get())));
    ASSERT_NE(node, nullptr);
    // One reference is held's and the other the node's; the temporary Variant has gone by now and
    // adds none.
    EXPECT_EQ(object->getRetainCount(), 2u);
    held = nullptr;
    // Reading through object is still valid only because the node's reference remains.
    EXPECT_EQ(object->getRetainCount(), 1u);
    // The pointer is converted by way of asObject() as it was when stored, so both sides name the
    // same base of the object.
    EXPECT_EQ(node->getValue().objectValue(), static_cast<IUnknown*>(object->asObject()));
}

}  // namespace
