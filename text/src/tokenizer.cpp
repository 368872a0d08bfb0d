// The tokenizer that IString::tokenize returns: all tokens are split off when it is made.
#include "string_format.h"

#include "string_object.h"
#include "text_block.h"

#include "quorix/containers.h"
#include "quorix/strings.h"

#include <new>

namespace Quorix {

namespace {

// Splits a text into tokens up front and then hands them out one at a time. stringTokenize takes
// the units of text and delimiters, splitText collects each token and stores it with the delimiter
// that ended it, and the caller alternates done and nextToken. Tokens and delimiters are two
// parallel sequences, so they must grow and advance together. All tokens have to be added before
// the first call of done or nextToken, which fixes the starting node.
class StringTokenizer final : public Unknown, public IStringTokenizer {
public:
    StringTokenizer() = default;

    QUORIX_UNKNOWN_FORWARD(Unknown)

    // False when memory ran out.
    bool addToken(AutoPtr<IString> token, uchar delimiter) {
        if (!delimiters.add(delimiter))
            return false;
        // When the token cannot be stored, its delimiter is taken out again to keep both sequences
        // equally long.
        if (!tokens.append(std::move(token))) {
            delimiters.removeAt(delimiters.count() - 1);
            return false;
        }
        return true;
    }

    bool done() override {
        startIteration();
        return iterator.current == nullptr;
    }

    const String& nextToken(uchar& delimiter) override {
        startIteration();
        if (!iterator.current) {
            // Past the end the result is an empty string with delimiter 0. The last token can have
            // delimiter 0 too, so only done tells the end reliably.
            current = String();
            delimiter = 0;
            return current;
        }
        IString* token = iterator.current->item.get();
        // The list keeps its own reference, so another is taken for current. The returned
        // reference is to current, which the next call overwrites.
        token->retain();
        current = String(token);
        delimiter = nextDelimiter < delimiters.count() ? delimiters[nextDelimiter] : uchar(0);
        nextDelimiter++;
        iterator.current = iterator.current->next;
        return current;
    }

private:
    using TokenList = LinkedList<AutoPtr<IString>>;
    struct Iterator {
        TokenList* list = nullptr;
        TokenList::Node* current = nullptr;
    };

    TokenList tokens;
    Vector<uchar> delimiters{5};
    Iterator iterator;
    // A null node means the end as well as not started, so this flag tells them apart.
    bool iteratorMade = false;
    int32 nextDelimiter = 0;
    String current;

    void startIteration() {
        if (iteratorMade)
            return;
        iterator.list = &tokens;
        iterator.current = tokens.getHead();
        iteratorMade = true;
    }
};

tresult StringTokenizer::queryInterface(const UID& iid, void** object) {
    if (iid == IStringTokenizer::iid) {
        *object = static_cast<IStringTokenizer*>(this);
        retain();
        return kResultOk;
    }
    return Unknown::queryInterface(iid, object);
}

bool isDelimiter(uchar unit, const uchar* delimiters) {
    // The delimiters end at the first zero unit; with none given, nothing matches and the text
    // stays one token.
    for (const uchar* d = delimiters; *d; d++)
        if (*d == unit)
            return true;
    return false;
}

// Splits text at the delimiter units into tokenizer; false when memory ran out.
bool splitText(StringTokenizer& tokenizer, const uchar* text, const uchar* delimiters, bool keepEmpty) {
    auto accumulator = adopt(createStringObject());
    if (!accumulator)
        return false;
    constexpr int32 kBufferSize = 256;
    uchar buffer[kBufferSize];
    int32 buffered = 0;
    bool ok = true;
    auto flush = [&]() {
        if (buffered > 0 && accumulator->append(buffer, buffered) != kResultOk)
            ok = false;
        buffered = 0;
    };
    auto addToken = [&](uchar delimiter) {
        // The token is a clone because the accumulator is emptied and reused for the next one.
        auto token = adopt(accumulator->clone());
        if (!token || !tokenizer.addToken(std::move(token), delimiter))
            ok = false;
    };

    for (const uchar* p = text; *p && ok; p++) {
        if (!isDelimiter(*p, delimiters)) {
            buffer[buffered++] = *p;
            // Flushing as soon as the buffer is full guarantees room for the next unit.
            if (buffered == kBufferSize)
                flush();
            continue;
        }
        flush();
        // Splitting "a,,b" at "," gives "a" and "b", or "a", "" and "b" with keepEmpty.
        if (ok && (!accumulator->isEmpty() || keepEmpty))
            addToken(*p);
        accumulator->assign(nullptr, 0);
    }
    if (ok) {
        flush();
        // The text behind the last delimiter has none to end it and gets 0.
        if (ok && !accumulator->isEmpty())
            addToken(0);
    }
    return ok;
}

}  // namespace

IStringTokenizer* stringTokenize(const IString& string, IString* delimiters, int32 flags) {
    if (!delimiters)
        return nullptr;
    TextBlock text(string);
    TextBlock delimiterUnits(*delimiters);
    if (!text.get() || !delimiterUnits.get())
        return nullptr;

    auto tokenizer = adopt(new (std::nothrow) StringTokenizer);
    if (!tokenizer)
        return nullptr;
    bool keepEmpty = (flags & StringFlags::kKeepEmptyTokens) != 0;
    if (!splitText(*tokenizer, text.get(), delimiterUnits.get(), keepEmpty))
        return nullptr;
    return tokenizer.detach();
}

}  // namespace Quorix
