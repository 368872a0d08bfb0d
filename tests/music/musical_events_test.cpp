// Musical events: notes, per-note and channel controllers, data, sound variations and note
// groups with their defaults, copies, stored attributes and script properties, and the note
// sequence's order by start and pitch.
#include "quorix/music/lyrics.h"
#include "quorix/music/musicalevents.h"
#include "quorix/object/attributequeue.h"
#include "quorix/object/storage.h"
#include "quorix/storage/jsonarchive.h"
#include "quorix/storage/outputstorage.h"
#include "quorix/storage/xmlarchive.h"
#include "test_stream.h"
#include "test_text.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

using namespace Quorix;
using namespace Quorix::Test;

namespace {

// The stored attributes of an object as "name=value" in order.
std::vector<std::string> storedOf(const Object& object) {
    // The attribute list starts empty, so what it holds afterwards comes from this one save.
    Attributes attributes;
    // EXPECT is used because ASSERT returns without a value and cannot stand in a function that
    // returns a vector.
    EXPECT_TRUE(object.save(Storage(&attributes)));
    std::vector<std::string> out;
    for (int32 i = 0; i < attributes.countAttributes(); i++) {
        MutableCString name;
        Variant value;
        attributes.getAttributeName(name, i);
        attributes.getAttributeValue(value, i);
        std::string text = name.text();
        // Floats are cut to six characters, so 2.0 reads "2.0000" and 12.5 would read "12.500".
        // Queues show only their count, here in square brackets.
        if (value.isInt())
            text += "=" + std::to_string(value.asLargeInt());
        else if (value.isFloat())
            text += "=" + std::to_string(value.asDouble()).substr(0, 6);
        else if (auto* queue = Archive::asQueue(value))
            text += "=[" + std::to_string(queue->count()) + "]";
        else
            text += "=" + toUTF8(value.asString());
        out.push_back(text);
    }
    return out;
}

// An attribute list as "name=value" in order, the values of queues listed.
std::vector<std::string> describeAttributes(Attributes& attributes) {
    // Unlike storedOf, this marks the value type, so an integer 1 ("i1") and a float 1.0
    // ("f1.000000") count as different. That matters when comparing two ways of saving.
    std::vector<std::string> out;
    for (int32 i = 0; i < attributes.countAttributes(); i++) {
        AttributeEntry* entry = attributes.getAttributeAt(i);
        const Variant& value = entry->getValue();
        std::string text = std::string(entry->getName().text()) + "=";
        if (auto* queue = Archive::asQueue(value)) {
            text += "[";
            // Queue values are read as integers, which suits the symbol codes; the inner index
            // hides the outer one within this loop.
            for (int32 i = 0; i < queue->count(); i++)
                text += std::to_string(queue->valueAt(i).asLargeInt()) + " ";
            text += "]";
        } else if (value.isInt()) {
            text += "i" + std::to_string(value.asLargeInt());
        } else if (value.isFloat()) {
            text += "f" + std::to_string(value.asDouble());
        } else {
            // Values that are neither queue, integer nor float read "?", so two different texts
            // would not be told apart.
            text += "?";
        }
        out.push_back(text);
    }
    return out;
}

// Written to a stream (as the streaming JSON save does), every event class gives the values its
// attribute save stores, and they load back into an equal event.
TEST(MusicalEventTest, StreamedSavesHoldWhatAttributeSavesHold) {
    // Gives every value of the note something other than its default, because a new note leaves
    // out values such as start and length when saved. The plain note covers that other side.
    auto note = adopt(new NoteEvent);
    note->setStartTime(2.5);
    note->setPitch(64);
    note->setID(7);
    note->setLength(0.75);
    note->setVelocity(0.5f);
    note->setFlag(NoteEvent::kMute, true);
    note->setFlag(NoteEvent::kKeySwitch, true);
    note->setLayer(2);
    note->setQuantizeStart(0.25);
    note->setQuantizeLength(0.5);
    note->setQuantizeVelocity(0.125f);
    note->setPitchOffset(-3);
    // Two symbols are added so that the save has a list to write, which is where an attribute
    // queue and a streamed array could differ.
    note->addSymbol(4);
    note->addSymbol(9);
    auto plainNote = adopt(new NoteEvent);
    auto pitch = adopt(new PitchEvent);
    pitch->setPitch(100);
    pitch->setID(3);
    auto control = adopt(new NoteControlEvent);
    control->setPitch(60);
    control->setControlType(2);
    control->setValue(0.25f);
    auto momentary = adopt(new SoundVariationEvent);
    momentary->setStartTime(1.0);
    momentary->setVariation(5);
    // The flag decides whether the length is stored. The lasting variation below has the same
    // length without the flag, so both paths are covered.
    momentary->setFlag(SoundVariationEvent::kMomentary, true);
    momentary->setLength(2.0);
    auto lasting = adopt(new SoundVariationEvent);
    lasting->setVariation(1);
    lasting->setLength(2.0);
    const struct {
        const char* name;
        TimeEvent* event;
    } cases[] = {
        {"note with every value", note.get()},
        {"new note", plainNote.get()},
        {"pitch", pitch.get()},
        {"note controller", control.get()},
        {"momentary sound variation", momentary.get()},
        {"lasting sound variation", lasting.get()},
    };
    // Each event is saved twice, once into attributes and once as a stream, and the names, order,
    // types and values of the two must match.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Attributes saved;
        ASSERT_TRUE(c.event->save(Storage(&saved)));
        auto streamed = adopt(new Attributes);
        {
            // The reader turns the streamed output back into attributes. The inner scope ends it
            // before the comparison looks at the result.
            auto reader = adopt(new JsonAttributeReader(streamed.get(), true));
            ASSERT_TRUE(c.event->save(OutputStorage(reader->asJsonHandler())));
        }
        EXPECT_EQ(describeAttributes(*streamed), describeAttributes(saved));
        // Loaded back, the streamed values make the event that the stored ones make.
        auto fromStream = adopt(dynamic_cast<TimeEvent*>(c.event->getClass()->createObject()));
        // Objects are made through the event's own class, so the table can hold base pointers and
        // still load into the right type. A wrong type would give null from the cast.
        auto fromStored = adopt(dynamic_cast<TimeEvent*>(c.event->getClass()->createObject()));
        ASSERT_NE(fromStream, nullptr);
        ASSERT_NE(fromStored, nullptr);
        ASSERT_TRUE(fromStream->load(Storage(streamed.get())));
        ASSERT_TRUE(fromStored->load(Storage(&saved)));
        // Both loaded events are saved once more and those lists compared, which checks all stored
        // values without naming the getters of each class.
        Attributes streamedAgain, storedAgain;
        ASSERT_TRUE(fromStream->save(Storage(&streamedAgain)));
        ASSERT_TRUE(fromStored->save(Storage(&storedAgain)));
        EXPECT_EQ(describeAttributes(streamedAgain), describeAttributes(storedAgain));
        EXPECT_EQ(fromStream->getStartTime(), c.event->getStartTime());
    }
    // A length that is no number is never written.
    note->setLength(std::numeric_limits<double>::quiet_NaN());
    // JSON has no number for NaN, so the save has to report failure through its result. The note
    // is the one used above, and only its length has changed.
    auto refused = adopt(new Attributes);
    auto reader = adopt(new JsonAttributeReader(refused.get(), true));
    EXPECT_FALSE(note->save(OutputStorage(reader->asJsonHandler())));
}

TEST(MusicalEventTest, ANewNoteStoresPitchIdAndVelocityAndLoadsWithTheLeastLength) {
    NoteEvent note;
    // Start and length are not in the list, so an absent attribute has to be given its value on
    // loading.
    EXPECT_EQ(storedOf(note), (std::vector<std::string>{"pitch=0", "noteId=-1", "velocity=0.0000"}));
    Attributes attributes;
    ASSERT_TRUE(note.save(Storage(&attributes)));
    NoteEvent loaded;
    ASSERT_TRUE(loaded.load(Storage(&attributes)));
    // With no stored length, the loaded note gets kMinLength rather than zero, and so still has a
    // length.
    EXPECT_EQ(loaded.getLength(), NoteEvent::kMinLength);
    EXPECT_EQ(loaded.getID(), -1);
    EXPECT_TRUE(loaded.hasLength());
}

TEST(MusicalEventTest, StoredNotesComeBackAndBadValuesRefuseThem) {
    NoteEvent note;
    note.setStartTime(2.5);
    note.setPitch(64);
    note.setID(12);
    note.setLength(1.5);
    note.setVelocity(0.75f);
    note.setLayer(2);
    note.setQuantizeStart(0.25);
    note.setQuantizeVelocity(0.5f);
    note.setPitchOffset(-3);
    note.setFlag(NoteEvent::kMute, true);
    // The second 3 is dropped when added, so two symbols are expected after loading: 3 at index 0
    // and 5 at index 1.
    for (int32 code : {3, 3, 5})
        note.addSymbol(code);
    Attributes attributes;
    ASSERT_TRUE(note.save(Storage(&attributes)));
    NoteEvent loaded;
    ASSERT_TRUE(loaded.load(Storage(&attributes)));
    EXPECT_EQ(loaded.getStartTime(), 2.5);
    EXPECT_EQ(loaded.getPitch(), 64u);
    EXPECT_EQ(loaded.getID(), 12);
    EXPECT_EQ(loaded.getLength(), 1.5);
    EXPECT_EQ(loaded.getVelocity(), 0.75f);
    EXPECT_EQ(loaded.getLayer(), 2);
    EXPECT_EQ(loaded.getQuantizeStart(), 0.25);
    EXPECT_EQ(loaded.getQuantizeVelocity(), 0.5f);
    EXPECT_EQ(loaded.getPitchOffset(), -3);
    EXPECT_TRUE(loaded.isFlag(NoteEvent::kMute));
    EXPECT_FALSE(loaded.isFlag(NoteEvent::kKeySwitch));
    // ASSERT stops the test on a wrong count, so the read of index 1 below stays within the list.
    ASSERT_EQ(loaded.countSymbols(), 2);
    EXPECT_EQ(loaded.getSymbol(1), 5);

    // Pitch must be a number from 0 to 127, and lengths, starts and velocities must be usable
    // numbers. A negative length is not refused but raised to the least length.
    struct Case {
        const char* what;
        const char* name;
        Variant value;
        bool loads;
    } cases[] = {
        {"pitch 127", "pitch", Variant(int64(127)), true},
        {"pitch 128", "pitch", Variant(int64(128)), false},
        {"pitch -1", "pitch", Variant(int64(-1)), false},
        {"pitch as text", "pitch", Variant("sixty"), false},
        {"length not a number", "length", Variant(std::numeric_limits<double>::quiet_NaN()), false},
        {"length infinite", "length", Variant(std::numeric_limits<double>::infinity()), false},
        {"start infinite", "start", Variant(-std::numeric_limits<double>::infinity()), false},
        {"velocity not a number", "velocity", Variant(std::numeric_limits<double>::quiet_NaN()), false},
        {"a negative length", "length", Variant(-2.0), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each set holds a single attribute. Missing ones do not stop a load, so the result
        // depends on the one value under test.
        Attributes stored;
        stored.setAttribute(c.name, c.value);
        NoteEvent event;
        EXPECT_EQ(event.load(Storage(&stored)), c.loads);
        // The only length case that loads is -2.0, and it must come out as kMinLength.
        if (c.loads && std::string(c.name) == "length") {
            EXPECT_EQ(event.getLength(), NoteEvent::kMinLength);
        }
    }
}

// Loading never fails because of a symbol; values are converted or skipped. 7.9 becomes 7, the
// text "x" is left out, 1e300 is held at 2147483647 and NaN becomes 0. Repeats are dropped, and of
// ten distinct codes the first eight remain.
TEST(MusicalEventTest, SymbolsAreDistinctAndAtMostEight) {
    struct Case {
        std::vector<Variant> stored;
        std::vector<int32> loaded;
    } cases[] = {
        {{Variant(int64(3)), Variant(int64(3)), Variant(int64(5))}, {3, 5}},
        {{Variant(7.9), Variant("x"), Variant(int64(0))}, {7, 0}},
        {{Variant(int64(1)), Variant(int64(2)), Variant(int64(3)), Variant(int64(4)), Variant(int64(5)),
          Variant(int64(6)), Variant(int64(7)), Variant(int64(8)), Variant(int64(9)), Variant(int64(10))},
         {1, 2, 3, 4, 5, 6, 7, 8}},
        {{Variant(1e300), Variant(std::numeric_limits<double>::quiet_NaN())}, {2147483647, 0}},
    };
    for (const Case& c : cases) {
        Attributes attributes;
        // Queueing under the same name appends to one list, where setting the attribute would
        // replace the value.
        for (const Variant& v : c.stored)
            attributes.queueAttribute("symbols", v);
        NoteEvent note;
        ASSERT_TRUE(note.load(Storage(&attributes)));
        std::vector<int32> loaded;
        for (int32 i = 0; i < note.countSymbols(); i++)
            loaded.push_back(note.getSymbol(i));
        EXPECT_EQ(loaded, c.loaded);
    }
}

TEST(MusicalEventTest, CopiesKeepTheirValuesButNoIdNorSelection) {
    NoteEvent note;
    note.setID(12);
    note.setPitch(60);
    note.setLength(2);
    note.setVelocity(0.5f);
    note.addSymbol(4);
    // Sets one flag that a copy must lose and one that it must keep; the copy's flags are then
    // compared as a whole, so a stray flag fails too.
    note.setFlags(uint32(TimeEvent::kSelected) | uint32(NoteEvent::kKeySwitch));
    auto copy = adopt(static_cast<NoteEvent*>(note.clone()));
    // -1 is the id of a new note, so a copy put into a sequence does not bring along the id of its
    // source.
    EXPECT_EQ(copy->getID(), -1);
    EXPECT_EQ(copy->getPitch(), 60u);
    EXPECT_EQ(copy->getLength(), 2.0);
    EXPECT_EQ(copy->getVelocity(), 0.5f);
    EXPECT_EQ(copy->countSymbols(), 1);
    EXPECT_EQ(copy->getFlags(), uint32(NoteEvent::kKeySwitch));

    auto data = adopt(new Attributes);
    DataEvent event;
    event.setDataObject(data.get());
    auto dataCopy = adopt(static_cast<DataEvent*>(event.clone()));
    // Comparing pointers shows that the clone refers to the same object, so a change made through
    // one event is seen through the other.
    EXPECT_EQ(dataCopy->getDataObject(), data.get()) << "the data object is shared";
}

TEST(MusicalEventTest, LengthsAndEquality) {
    NoteEvent note;
    note.setStartTime(4);
    // The end is turned into a length from the start: 6 - 4 is 2. An end of 3 gives 3 - 4 = -1,
    // which a note keeps until it is stored and loaded again.
    note.setEndTime(6);
    EXPECT_EQ(note.getLength(), 2.0);
    note.setEndTime(3);
    EXPECT_EQ(note.getLength(), -1.0) << "not checked";

    SoundVariationEvent variation;
    variation.setStartTime(4);
    variation.setEndTime(6);
    EXPECT_EQ(variation.getLength(), 2.0);
    // A sound variation ignores an end before its start, so the length stays 2 and the end stays 4
    // + 2 = 6.
    variation.setEndTime(3);
    EXPECT_EQ(variation.getLength(), 2.0);
    // The length value is there, but without the momentary flag it does not count as one and is
    // not stored. Setting the flag below adds both the flag and the length to the stored list.
    EXPECT_FALSE(variation.hasLength());
    EXPECT_EQ(variation.getEndTime(), 6.0);
    EXPECT_EQ(storedOf(variation), (std::vector<std::string>{"start=4.0000", "variation=-1"}));
    variation.setFlag(SoundVariationEvent::kMomentary, true);
    EXPECT_EQ(storedOf(variation),
              (std::vector<std::string>{"start=4.0000", "variation=-1", "momentary=1", "length=2.0000"}));

    NoteEvent a, b;
    a.setPitch(60);
    b.setPitch(60);
    a.setLength(1);
    b.setLength(3);
    // Two notes with the same pitch are equal here with lengths 1 and 3, so equality must not be
    // used to find out whether a note has changed.
    EXPECT_TRUE(a.equals(b)) << "lengths do not count";
    b.setPitch(61);
    EXPECT_FALSE(a.equals(b));
    TimeEvent plain;
    // A plain time event is not equal to a note, since it has no pitch to compare.
    EXPECT_FALSE(a.equals(plain));

    NoteControlEvent control;
    Attributes attributes;
    // Stored types are held to the range 0 to 2: 5 becomes 2 and -3 becomes 0. One event is loaded
    // again and again, so each load must also replace the type left by the one before.
    for (auto [stored, loaded] : {std::pair<int64, uint32>{5, 2}, {-3, 0}, {1, 1}}) {
        attributes.setInt("type", stored);
        ASSERT_TRUE(control.load(Storage(&attributes)));
        EXPECT_EQ(control.getControlType(), loaded) << stored;
    }
}

TEST(MusicalEventTest, PropertiesOfEachClass) {
    NoteEvent note;
    note.setPitch(62);
    note.setVelocity(0.25f);
    note.setFlag(NoteEvent::kMute, true);
    Variant value;
    ASSERT_TRUE(note.getProperty(value, "pitch"));
    EXPECT_EQ(value.asLargeInt(), 62);
    // Flags are read as the integers 0 or 1.
    ASSERT_TRUE(note.getProperty(value, "isMuted"));
    EXPECT_EQ(value.asLargeInt(), 1);
    ASSERT_TRUE(note.getProperty(value, "velocity"));
    EXPECT_EQ(value.asDouble(), 0.25);
    ASSERT_TRUE(note.getProperty(value, "hasLength"));
    EXPECT_EQ(value.asLargeInt(), 1);
    // Pitch can be read as a property but not set through one; the call reports this by returning
    // false.
    EXPECT_FALSE(note.setProperty("pitch", Variant(int64(1))));
    ControlEvent control;
    // A channel controller has no pitch, so the name is unknown to it, while length is still
    // answered and gives 0.
    EXPECT_FALSE(control.getProperty(value, "pitch"));
    ASSERT_TRUE(control.getProperty(value, "length"));
    EXPECT_EQ(value.asDouble(), 0.0);
    LyricsEvent lyric;
    lyric.setGroup(3);
    ASSERT_TRUE(lyric.getProperty(value, "noteGroup"));
    EXPECT_EQ(value.asLargeInt(), 3);
}

// Notes with the same start are ordered by pitch, and those that also share the pitch keep the
// order in which they were added. In the first case the two notes at 0/64 come out as arrival 0
// and then 2, after the lower pitch 60 that arrived as 1.
TEST(NoteSequenceTest, NotesAreOrderedByStartThenPitch) {
    struct Case {
        std::vector<std::pair<double, uint32>> added;
        std::string expected;  // start/pitch/arrival
    } cases[] = {
        {{{0, 64}, {0, 60}, {0, 64}, {1, 50}}, "0/60/1 0/64/0 0/64/2 1/50/3"},
        {{{2, 60}, {1, 70}, {1, 40}, {3, 10}, {1, 55}}, "1/40/2 1/55/4 1/70/1 2/60/0 3/10/3"},
        {{{5, 1}, {5, 0}}, "5/0/1 5/1/0"},
    };
    for (const Case& c : cases) {
        NoteSequence sequence;
        uint32 arrival = 0;
        for (const auto& [start, pitch] : c.added) {
            auto note = adopt(new NoteEvent);
            note->setStartTime(start);
            note->setPitch(pitch);
            // The tag records the arrival number, which is the only thing that tells two notes
            // with equal start and pitch apart in the result.
            note->setTag(arrival++);
            ASSERT_TRUE(sequence.addEvent(note.get()));
            // The holder lets go only after the sequence has accepted the note, so a failed add
            // leaves the note with its holder. The cast discards the returned pointer on purpose.
            static_cast<void>(note.detach());
        }
        std::string order;
        for (auto* e = sequence.getFirstEvent(); e; e = TimeEventList::nextEvent(e))
            order += (order.empty() ? "" : " ") + std::to_string(int(e->getStartTime())) + "/" +
                     std::to_string(e->getVertical()) + "/" + std::to_string(e->getTag());
        EXPECT_EQ(order, c.expected);
        // Ids are given out by counting up from 1, so the last one equals the number of notes
        // added, whatever their order.
        EXPECT_EQ(sequence.getLastID(), int32(c.added.size()));
        // The finds agree with the order.
        EXPECT_EQ(sequence.findFirstAfter(0.5), sequence.findFirstAfter(0.75));
    }

    // A stored sequence makes notes of its sets.
    NoteSequence sequence;
    auto note = adopt(new NoteEvent);
    note->setPitch(72);
    note->setStartTime(1);
    ASSERT_TRUE(sequence.addEvent(note.detach()));
    MemoryStream stream;
    XmlArchive writer(&stream);
    ASSERT_TRUE(writer.saveObject("Notes", sequence));
    // Writing leaves the stream position behind the data, so it goes back to the beginning before
    // the second archive reads.
    stream.seek(0, IStream::kSeekSet);
    XmlArchive reader(&stream);
    NoteSequence loaded;
    // The loader is told which stored class it may accept inside the sequence.
    ASSERT_TRUE(reader.loadObject("Notes", loaded, AllowedClasses(TimeEventList::getStoredEventClass())));
    ASSERT_EQ(loaded.count(), 1);
    EXPECT_EQ(loaded.getFirstEvent()->getVertical(), 72);
    // The loaded sequence has numbered its note too, so ids given later carry on from 1.
    EXPECT_EQ(loaded.getLastID(), 1);
    Attributes set;
    // Even an empty attribute set has to give a note and not a plain time event, because the
    // sequence chooses the class.
    auto made = adopt(sequence.createEvent(&set));
    EXPECT_NE(dynamic_cast<NoteEvent*>(made.get()), nullptr);
}

}  // namespace
