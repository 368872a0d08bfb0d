// Symbolic control events: span and point symbols, their stored form and copies, the list that
// counts its change reports, and the display names of music symbols.
#include "test_stream.h"
#include "test_text.h"

#include "quorix/music/symbolicevents.h"
#include "quorix/object/attributequeue.h"
#include "quorix/object/attributes.h"
#include "quorix/object/localized.h"
#include "quorix/object/message.h"
#include "quorix/object/storage.h"
#include "quorix/storage/jsonarchive.h"
#include "quorix/storage/outputstorage.h"
#include "quorix/storage/xmlarchive.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

using namespace Quorix;
using namespace Quorix::Test;

namespace {

TEST(SymbolicControlEventTest, SpansAndPoints) {
    struct Case {
        const char* name;
        uint32 symbol;
        double end;
    } cases[] = {
        {"slur takes the end", fourCC("slur"), 6.0},
        {"no symbol has a length too", 0, 6.0},
        {"trill", fourCC("trlS"), 6.0},
        {"a point symbol keeps its end", fourCC("stac"), 4.0},
    };
    for (const Case& c : cases) {
        SymbolicControlEvent event;
        event.setStartTime(4.0);
        event.symbol = c.symbol;
        // The 1.5 is written straight into the field. An end computed from it would be 5.5, so the
        // expected 4.0 proves that the length is ignored.
        event.length = c.symbol == fourCC("stac") ? 1.5 : 0.0;  // a stored length a point ignores
        event.setEndTime(6.0);
        EXPECT_EQ(event.getEndTime(), c.end) << c.name;
        // An end before the start is dropped and not limited to the start, so a span still ends at
        // 6.0.
        event.setEndTime(3.0);  // before the start: nothing
        EXPECT_EQ(event.getEndTime(), c.end) << c.name;
    }
}

TEST(SymbolicControlEventTest, StoredForm) {
    SymbolicControlEvent fresh;
    auto stored = AutoPtr<Attributes>::adopt(new Attributes);
    ASSERT_TRUE(fresh.save(Storage(stored.get())));
    // The symbol is written even when it is 0, while every other field is left out at its default.
    EXPECT_EQ(stored->countAttributes(), 1);
    EXPECT_EQ(stored->getInt("symbol"), 0);

    // Above and below both stored: above only.
    auto both = AutoPtr<Attributes>::adopt(new Attributes);
    both->setInt("above", 1);
    both->setInt("below", 1);
    // Symbols are 32-bit numbers, and one stored as a floating-point value loses its fraction:
    // 1936552050.7 becomes 1936552050.
    both->setFloat("endSymbol", 1936552050.7);
    both->setInt("iid", 12);
    SymbolicControlEvent loaded;
    ASSERT_TRUE(loaded.load(Storage(both.get())));
    EXPECT_EQ(loaded.getFlags(), SymbolicControlEvent::kAbove);
    EXPECT_EQ(loaded.endSymbol, 1936552050u);
    EXPECT_EQ(loaded.getID(), 12);
    auto again = AutoPtr<Attributes>::adopt(new Attributes);
    loaded.save(Storage(again.get()));
    // Loading already settled the conflict in favour of above, so saving again writes one of the
    // two and the pair does not return.
    EXPECT_TRUE(again->containsAttribute("above"));
    EXPECT_FALSE(again->containsAttribute("below"));

    // A copy has no id and gets a fresh one in a list.
    loaded.vertical = 3;
    auto list = adopt(new SymbolicControlEventList);
    auto* copy = static_cast<SymbolicControlEvent*>(loaded.clone());
    // The value -1 means no id. If the copy kept 12, two events could carry the same id. The
    // vertical offset falls back to 0 as well, while the end symbol is copied.
    EXPECT_EQ(copy->getID(), -1);
    EXPECT_EQ(copy->vertical, 0);
    EXPECT_EQ(copy->endSymbol, loaded.endSymbol);
    ASSERT_TRUE(list->addEvent(copy));
    // The list numbers its events from 1 and gives the id at the moment of adding.
    EXPECT_EQ(copy->getID(), 1);
}

// "start:group:symbol:length:id:endSymbol:flags" of every event.
std::string describeSymbols(const TimeEventList& list) {
    std::string out;
    for (auto* e = list.getFirstEvent(); e; e = TimeEventList::nextEvent(e)) {
        auto* symbolic = dynamic_cast<SymbolicControlEvent*>(e);
        if (!symbolic)
            return out + "not a symbol";
        out += std::to_string(e->getStartTime()) + ":" + std::to_string(symbolic->getGroup()) + ":" +
               std::to_string(symbolic->symbol) + ":" + std::to_string(symbolic->length) + ":" +
               std::to_string(e->getID()) + ":" + std::to_string(symbolic->endSymbol) + ":" +
               std::to_string(e->getFlags()) + " ";
    }
    return out;
}

// Symbols are events of a note group: the group is stored with them, as objects of their class
// and as attribute sets the list turns into symbols, and in the written form of events.
TEST(SymbolicControlEventTest, GroupAndSymbolsComeBackFromEveryForm) {
    // The first symbol has a value in every described field, and the second has only defaults, so
    // both written and omitted attributes go through each format.
    SymbolicControlEventList list;
    auto* slur = new SymbolicControlEvent;
    slur->setStartTime(1.5);
    slur->setGroup(3);
    slur->symbol = fourCC("slur");
    slur->length = 2.0;
    slur->endSymbol = fourCC("stac");
    slur->setFlags(SymbolicControlEvent::kBelow);
    slur->setVertical(7);
    ASSERT_TRUE(list.addEvent(slur));
    ASSERT_TRUE(list.addEvent(new SymbolicControlEvent));
    EXPECT_EQ(slur->getVertical(), 7);
    Variant group;
    ASSERT_TRUE(slur->getProperty(group, "noteGroup"));
    EXPECT_EQ(group.asInt(), 3);

    // The archive is made anew for saving and for loading, each time on the same stream, so
    // nothing remembered while writing can help the reading.
    struct Format {
        const char* name;
        std::function<std::unique_ptr<Archive>(IStream*)> make;
    } formats[] = {
        {"Xml", [](IStream* s) { return std::make_unique<XmlArchive>(s); }},
        {"JsonSets", [](IStream* s) { return std::make_unique<JsonArchive>(s); }},
    };
    for (const Format& format : formats) {
        SCOPED_TRACE(format.name);
        MemoryStream stream;
        ASSERT_TRUE(format.make(&stream)->saveObject("Symbols", list));
        // Saving leaves the stream at its end, so it has to go back to the start or the load would
        // find no data.
        stream.seek(0, IStream::kSeekSet);
        SymbolicControlEventList loaded;
        // The class of the events is named as permitted because the stored form can hold objects
        // by class name.
        ASSERT_TRUE(format.make(&stream)->loadObject("Symbols", loaded, AllowedClasses(&SymbolicControlEvent::metaClass)));
        EXPECT_EQ(describeSymbols(loaded), describeSymbols(list));
        EXPECT_EQ(loaded.getFirstEvent()->getVertical(), 0) << "not stored";
    }

    // Written as events, each symbol has the attributes of its own save.
    auto written = adopt(new Attributes);
    {
        // Collects the written JSON directly into an attribute set instead of text. The reader
        // ends with the braces, before the set is looked at.
        auto reader = adopt(new JsonAttributeReader(written.get(), true));
        ASSERT_TRUE(OutputStorage(reader->asJsonHandler()).writeEvents(list));
    }
    AttributeQueue* queue = Archive::asQueue(*std::make_unique<Variant>(written->getObject("events")));
    ASSERT_NE(queue, nullptr);
    ASSERT_EQ(queue->count(), 2);
    Attributes* first = Archive::asAttributes(queue->valueAt(0));
    ASSERT_NE(first, nullptr);
    SymbolicControlEventList fromSets;
    // The list makes the event from the attribute set, and the set is then loaded into it before
    // the event is added, so its start time and id are present when the list receives it. Until
    // detach hands it over, the pointer here owns it.
    auto made = AutoPtr<TimeEvent>::adopt(fromSets.createEvent(first));
    ASSERT_TRUE(made->load(Storage(first)));
    ASSERT_TRUE(fromSets.addEvent(made.detach()));
    // Only the first symbol was rebuilt. Each description ends with a space, so cutting after the
    // first space leaves exactly the slur's part.
    EXPECT_EQ(describeSymbols(fromSets), describeSymbols(list).substr(0, describeSymbols(list).find(' ') + 1));
}

TEST(SymbolicControlEventTest, ListCountsChanges) {
    auto list = adopt(new SymbolicControlEventList);
    list->signal(Message(CString("changed")));
    list->signal(Message(CString("destroyed")));
    list->signal(Message(CString("changed")));
    // Of the three messages only the two named "changed" count; "destroyed" does not.
    EXPECT_EQ(list->getChangeCount(), 2u);
    SymbolicControlEventList copy(*list);
    // A copied list takes over the count and does not start again at 0.
    EXPECT_EQ(copy.getChangeCount(), 2u);
}

TEST(SymbolicControlEventTest, SymbolNamesAreText) {
    EXPECT_EQ(countMusicSymbolNames(), 117);
    EXPECT_STREQ(getMusicSymbolName(0).getEnglishText(), "Tenuto");
    // With 117 names the valid indexes run from 0 to 116, so this is the last one.
    EXPECT_STREQ(getMusicSymbolName(116).getEnglishText(), "String 7");
    bool found = false;
    for (int32 i = 0; i < countMusicSymbolNames(); i++) {
        LocalizedString& name = getMusicSymbolName(i);
        EXPECT_STREQ(name.getScope(), "MusicSymbols");
        EXPECT_EQ(std::strchr(name.getEnglishText(), '&'), nullptr) << "no character reference: " << name.getEnglishText();
        // The name is compared as UTF-8, so the accented letter must be a real character. One such
        // name shows that letters outside ASCII pass through unharmed.
        found = found || toUTF8(name.getText()) == "Bart\u00F3k Pizzicato";
    }
    EXPECT_TRUE(found);
}

}  // namespace
