/*
 * Declares the interface that turns variants into text and back, with a protected destructor so no
 * caller deletes through it.
 */
#pragma once
#include "quorix/variant.h"
namespace Quorix {
struct IFormatter : IUnknown {
    enum Flags : int32 { kNormalized = 1 };
    virtual int32 getFlags() = 0;
    virtual bool printString(String& out, const Variant& value) = 0;
    virtual bool scanString(Variant& out, const String& text) = 0;

protected:
    ~IFormatter() = default;
};
}  // namespace Quorix
