// Search expression nodes: conditions and the and-node and or-node.
#include "quorix/storage/searchexpression.h"

#include "quorix/autoptr.h"

#include <utility>


namespace Quorix {

namespace {

// Junctions have no value, yet getValue() returns a reference, so it needs an object that outlives
// the call.
const Variant& emptyValue() {
    static const Variant value;
    return value;
}

// Common base of both node types: Object counts the references, and this class answers for
// ISearchExpression. Derived nodes supply the kind, the children, the property and the value.
class SearchNode : public Object, public ISearchExpression {
public:
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, ISearchExpression)
        return Object::queryInterface(iid, object);
    }
    QUORIX_RETAIN_RELEASE_FORWARD(Object)

    int32 getReserved() override { return 0; }

    // Object and ISearchExpression are separate bases, so the interface pointer can differ in
    // address from the node pointer; the conversion has to be made by type.
    ISearchExpression* asExpression() { return this; }
};

// A leaf of the tree: it carries a property name and a value, and both child getters answer null.
class Condition : public SearchNode {
public:
    Condition(int32 kind, const CString& property, const Variant& value)
        : kind(kind), property(property.text()), value(value) {
        // Without this-> the name would mean the caller's parameter, not the copy that the node
        // keeps.
        this->value.share();
    }

    int32 getKind() override { return kind; }
    ISearchExpression* getLeft() override { return nullptr; }
    ISearchExpression* getRight() override { return nullptr; }
    using Object::getProperty;  // the script properties; getProperty() is the searched property
    CString getProperty() override { return property; }
    const Variant& getValue() override { return value; }

private:
    const int32 kind;
    const MutableCString property;
    Variant value;
};

// An inner node of the tree. share() takes a reference of its own to each child, so holding the
// root keeps the whole tree alive.
class Junction : public SearchNode {
public:
    Junction(int32 kind, ISearchExpression* left, ISearchExpression* right)
        : kind(kind), left(share(left)), right(share(right)) {}

    int32 getKind() override { return kind; }
    ISearchExpression* getLeft() override { return left.get(); }
    ISearchExpression* getRight() override { return right.get(); }
    using Object::getProperty;
    CString getProperty() override { return CString(); }
    const Variant& getValue() override { return emptyValue(); }

private:
    const int32 kind;
    const AutoPtr<ISearchExpression> left;
    const AutoPtr<ISearchExpression> right;
};

// The reference a new node starts with passes to the caller through out. That pointer must not be
// null, since it is written whether or not the node could be made.
template <class Node, class... Arguments>
void create(ISearchExpression** out, Arguments&&... arguments) {
    Node* node = new Node(std::forward<Arguments>(arguments)...);  // null when memory runs out
    *out = node ? node->asExpression() : nullptr;
}

}  // namespace

namespace SearchExpression {

void createEqual(ISearchExpression** out, const CString& property, const Variant& value) {
    create<Condition>(out, ISearchExpression::kEqual, property, value);
}

void createNotEqual(ISearchExpression** out, const CString& property, const Variant& value) {
    create<Condition>(out, ISearchExpression::kNotEqual, property, value);
}

// The pattern travels as the condition's value, so a reader of a kMatch node gets it from
// getValue().
void createMatch(ISearchExpression** out, const CString& property, const String& pattern) {
    create<Condition>(out, ISearchExpression::kMatch, property, Variant(pattern));
}

// For "a equals 1 and b equals 2", make two conditions with createEqual() and pass both here. The
// junction has its own references, so the caller still releases the two conditions as well as the
// result.
void createAnd(ISearchExpression** out, ISearchExpression* left, ISearchExpression* right) {
    create<Junction>(out, ISearchExpression::kAnd, left, right);
}

void createOr(ISearchExpression** out, ISearchExpression* left, ISearchExpression* right) {
    create<Junction>(out, ISearchExpression::kOr, left, right);
}

}  // namespace SearchExpression

}  // namespace Quorix
