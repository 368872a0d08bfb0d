// Search expressions: immutable query trees of property comparisons joined by and and or,
// handed to a data store that walks them.
#pragma once

#include "quorix/object/object.h"

namespace Quorix {

// A node of a query tree. The getters add no reference.
struct ISearchExpression : IUnknown {
    QUORIX_DECLARE_IID(0xC75B56EB, 0x0F00, 0x4630, 0xB0, 0x27, 0xA8, 0xCD, 0xC3, 0x34, 0x04, 0x12)

    enum Kind : int32 { kAnd = 0, kOr = 1, kEqual = 3, kNotEqual = 4, kMatch = 9 };

    virtual int32 getKind() = 0;
    // The operands of an and-node or or-node (either may be null); null for a condition.
    virtual ISearchExpression* getLeft() = 0;
    virtual ISearchExpression* getRight() = 0;
    // The property a condition compares; empty for an and-node or or-node.
    virtual CString getProperty() = 0;
    // The value a condition compares with; a shared empty Variant for an and-node or or-node.
    virtual const Variant& getValue() = 0;
    // Answers 0 in every node.
    virtual int32 getReserved() = 0;

protected:
    ~ISearchExpression() = default;
};

// The factories hand back a new node with one reference through out (null when memory runs
// out). A node holds its own copy of the property, its own reference to a string or object
// value and a reference to each operand.
namespace SearchExpression {
void createEqual(ISearchExpression** out, const CString& property, const Variant& value);
void createNotEqual(ISearchExpression** out, const CString& property, const Variant& value);
// A text match; the store decides what matching the pattern means.
void createMatch(ISearchExpression** out, const CString& property, const String& pattern);
void createAnd(ISearchExpression** out, ISearchExpression* left, ISearchExpression* right);
void createOr(ISearchExpression** out, ISearchExpression* left, ISearchExpression* right);
}  // namespace SearchExpression

}  // namespace Quorix
