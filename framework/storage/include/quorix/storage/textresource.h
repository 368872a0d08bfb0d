// A storable object whose whole state is one text, stored as a plain text file.
#pragma once

#include "quorix/storage/storableobject.h"

namespace Quorix {

class TextResource : public StorableObject {
public:
    DECLARE_CLASS(TextResource, StorableObject)

    TextResource() = default;
    TextResource(const TextResource& other);

    using StorableObject::load;
    using StorableObject::save;

    const String& getText() const { return text; }
    void setText(const String& value) { text = value; }
    // A four-character text encoding id; 'UTF8' by default.
    uint32 getEncoding() const { return encoding; }
    void setEncoding(uint32 value) { encoding = value; }
    // Only 'UTF8' and 'U16L' files start with a byte-order mark, and not when this is set.
    bool isNoByteOrderMark() const { return noByteOrderMark; }
    void setNoByteOrderMark(bool state) { noByteOrderMark = state; }
    // Set by default: loading adds no line end after the last line.
    bool isNoFinalLineEnd() const { return noFinalLineEnd; }
    void setNoFinalLineEnd(bool state) { noFinalLineEnd = state; }

    // The plain text file type. Save writes the text as it is (no line end is added); load
    // reads the text with every line end turned into CR LF and never fails.
    bool getFormat(FileType& format) const override;
    bool save(IStream& stream) const override;
    bool load(IStream& stream) override;

private:
    String text;
    uint32 encoding = Encoding::kUTF8;
    bool noByteOrderMark = false;
    bool noFinalLineEnd = true;
};

}  // namespace Quorix
