// The elements of a skin document as the library keeps them, and the readers of attribute
// texts that the reader and the theme share.
#pragma once

#include "quorix/autoptr.h"
#include "quorix/gui/graphics.h"
#include "quorix/gui/skin.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Quorix::Gui {

class SkinElement : public Unknown, public ISkinElement {
public:
    SkinElement(std::string tag, int32 line) : tag(std::move(tag)), line(line) {}

    QUORIX_UNKNOWN_FORWARD(Unknown)

    CString getClassName() override { return MutableCString(tag.c_str()); }
    CString getAttribute(const CString& name) override {
        const std::string* value = find(name.text());
        return MutableCString(value ? value->c_str() : "");
    }
    bool hasAttribute(const CString& name) override { return find(name.text()) != nullptr; }
    int32 countAttributes() override { return int32(attributes.size()); }
    CString getAttributeName(int32 index) override {
        if (index < 0 || index >= countAttributes())
            return CString();
        return MutableCString(attributes[size_t(index)].first.c_str());
    }
    int32 countChildren() override { return int32(children.size()); }
    ISkinElement* getChild(int32 index) override {
        if (index < 0 || index >= countChildren())
            return nullptr;
        return children[size_t(index)].get();
    }
    int32 getLine() override { return line; }

    // The attribute's text, null when absent.
    const std::string* find(std::string_view name) const {
        for (const auto& [key, value] : attributes)
            if (key == name)
                return &value;
        return nullptr;
    }
    // The attribute's text, empty when absent.
    const std::string& text(std::string_view name) const {
        static const std::string none;
        const std::string* value = find(name);
        return value ? *value : none;
    }

    std::string tag;
    int32 line = 0;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<AutoPtr<SkinElement>> children;
};

// Readers of attribute texts; each answers false for a text it does not take.
bool parseSkinRect(const std::string& text, Rect& rect);     // "x,y,width,height", sides >= 0
bool parseSkinNumber(const std::string& text, float& value);  // a finite decimal number
bool parseSkinInteger(const std::string& text, int32& value);
bool parseSkinColor(const std::string& text, Color& color);   // "#AARRGGBB" or "#RRGGBB"
bool parseSkinOptions(const std::string& text, uint32& options);
bool parseSkinFontStyle(const std::string& text, uint32& style);
// The attachment words: fill is set for "fill".
bool parseSkinAttach(const std::string& text, bool& fill);
// The attachment words as LayoutAttach bits ("all": the four sides).
bool parseSkinAttachWords(const std::string& text, uint32& attach);
// The words of a text separated by blanks.
std::vector<std::string> splitSkinWords(const std::string& text);
// A relative path of plain names separated by "/" (no "." or "..", no leading "/").
bool isSkinRelativePath(const std::string& path);

// The menu bar document of that name beside the skin of the theme loaded last (no reference);
// null with the reason in error (may be null) when there is none.
ISkinElement* findThemeMenuBar(const CString& documentName, Error* error);

// Places the children of a view made from a skin form by the layout words of their elements
// (kViewSkinPlacement, else kViewSkinElement) at the view's size; a child dropped for want of
// room gets an empty size. Nothing for a view without an element or children.
void layoutSkinChildren(IView& view);

// Reads and checks a skin or menu bar document (see skin.h).
tresult readSkinDocument(AutoPtr<SkinElement>& root, IStream* stream, const String& documentName, Error* error);

}  // namespace Quorix::Gui
