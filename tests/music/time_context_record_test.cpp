// The context's interface, its shared record (numbers, maps, contexts, journal), its signals and
// the action executer it hands out.
#include "quorix/music/chord.h"
#include "quorix/music/eventregion.h"
#include "quorix/music/keysignature.h"
#include "quorix/music/lyrics.h"
#include "quorix/music/mediatimecontext.h"
#include "quorix/object/message.h"
#include "quorix/params/listparam.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Quorix;

namespace {

// Checks a MediaTimeContext from two sides: through IMediaTimeContext, as other modules see it,
// and through getRecord(), which shows the numbers, maps, context list and journal behind it. The
// tests build their own context with adopt, so no state passes from one test to the next. Clones
// must part from their source's record, while an action executer must stay tied to the record it
// came from, even after the context is released. Expected numbers rest on the defaults of a new
// context: 44100 Hz, 25 frames per second, 0.5 s per quarter note and 4/4.
AutoPtr<IMediaTimeContext> contextInterface(MediaTimeContext& context) {
    return queryInterfacePtr<IMediaTimeContext>(context.asUnknown());
}

// The ids that other modules and stored documents know the music classes and interfaces by.
TEST(MusicIdsTest, IdsHaveTheirPublishedTextForm) {
    // The id is held by reference, so a row prints the constant itself and not a copy made for the
    // test.
    struct Row {
        const UID& id;
        const char* text;
    };
    const Row rows[] = {
        {IMediaTimeContext::iid, "{BDC1E5E3-62E7-4232-A37E-3C348967DC11}"},
        {ILyricsText::iid, "{A96B9143-41CF-4054-A340-88F0E38F2FAE}"},
        {LyricsEventCollection::kClassID, "{52DEE5E9-AFEC-402B-A40E-E964B3EF3773}"},
        {ChordFormatter::kClassID, "{7512C92F-15A4-4FE5-B098-FDFF6B05E529}"},
        {KeySignatureFormatter::kClassID, "{B871F038-C4F9-493C-B6A5-33E83E139EFB}"},
        {EventCollection::kClassID, "{A7F8A492-3D9A-4188-898D-862CE01DAED8}"},
        {MultiItemCollection::kClassID, "{3650B306-ED74-4B31-A0F7-497E230CF57F}"},
        {IEventRegionSource::iid, "{B7189483-B5F9-4B4A-A92B-015D3B8EAD06}"},
        {IEventRegionIteratorFactory::iid, "{97BE202C-2DC3-4C70-81C6-CB257B26EBF5}"},
        {IMenuPresentation::iid, "{69E33B30-F8D4-4730-ACCE-E2A9EEE3827A}"},
    };
    for (const Row& row : rows) {
        // Sized by UID's own constant and cleared first, so the comparison reads a terminated text
        // even if print wrote nothing.
        char buffer[UID::kTextBufferSize] = {};
        row.id.print(buffer);
        EXPECT_STREQ(buffer, row.text);
    }
}

TEST(TimeContextInterfaceTest, TheContextAnswersItsInterface) {
    auto context = adopt(new MediaTimeContext);
    auto face = contextInterface(*context);
    ASSERT_NE(face, nullptr);
    // The way back from the interface must end at the very same object, and a null interface must
    // give null rather than a shifted pointer.
    EXPECT_EQ(MediaTimeContext::fromInterface(face.get()), context.get());
    EXPECT_EQ(MediaTimeContext::fromInterface(nullptr), nullptr);
    EXPECT_TRUE(isSameObject(face.get(), context->asUnknown()));

    // A new context: 1 s is 44100 samples, 25 frames and 2 quarter notes, through the interface.
    const IMediaTimeContext& time = *face;
    // One second times the rate gives 44100 samples and 25 frames. At 0.5 s per quarter note it
    // holds 1 / 0.5 = 2 quarter notes.
    EXPECT_EQ(time.convert(1.0, TimeFormats::kSeconds, TimeFormats::kSamples), 44100.0);
    EXPECT_EQ(time.convert(1.0, TimeFormats::kSeconds, TimeFormats::kFrames), 25.0);
    EXPECT_EQ(time.convert(1.0, TimeFormats::kSeconds, TimeFormats::kMusical), 2.0);
    EXPECT_EQ(time.getSampleRate(), 44100.0);
    EXPECT_EQ(time.getNominalSampleRate(), 44100.0);
    EXPECT_EQ(time.getFrameType(), 1);
    EXPECT_EQ(time.getFrameRate(), 25.0);
    // Tempo is a duration here, in seconds per quarter note: 0.5 means 120 quarter notes per
    // minute, and a smaller value is faster.
    EXPECT_EQ(time.getTempo(0.0), 0.5);

    // Starts as 3/8, so that a getter which writes nothing cannot pass for one that answers 4/4.
    TimeSignature signature{3, 8};
    time.getTimeSignature(signature, 10.0);
    EXPECT_EQ(signature.numerator, 4);
    EXPECT_EQ(signature.denominator, 4);
    KeySignature key;
    time.getKeySignature(key, 0.0);
    EXPECT_TRUE(key.equals(context->getKeySignature(0.0)));

    MusicalPosition position;
    // A 4/4 bar is 4 quarters long, so 4.25 lies a quarter of a beat into the second bar. Bars and
    // sixteenths count from 1: bar 2, sixteenth 2.
    time.getMusicalPosition(position, MediaTime(context.get(), TimeFormats::kMusical, 4.25));
    EXPECT_EQ(position.bar, 2);
    EXPECT_EQ(position.sixteenth, 2);
    String text;
    time.format(text, MediaTime(context.get(), TimeFormats::kSeconds, 3723.004), 0);
    EXPECT_FALSE(text.isEmpty());

    // Index getters answer false out of range and leave their out values alone.
    TempoSegmentInfo tempo;
    tempo.tempo = 9.0;
    EXPECT_TRUE(time.getTempoSegment(tempo, 0));
    EXPECT_TRUE(tempo.fixed);
    // Set again because the successful call above overwrote it. The check after the two failing
    // calls can then tell that neither wrote to it.
    tempo.tempo = 9.0;
    EXPECT_FALSE(time.getTempoSegment(tempo, 1));
    EXPECT_FALSE(time.getTempoSegment(tempo, -1));
    EXPECT_EQ(tempo.tempo, 9.0);
    // Without zones or ranges the lookups answer false, yet the iterators below must still be
    // objects, so callers can walk an empty list without a null check.
    TimeZoneInfo zone;
    EXPECT_FALSE(time.getTimeZone(0.0, zone));
    RangeValues range;
    EXPECT_FALSE(time.getRangeAt(0.0, range));
    EXPECT_NE(time.newTimeZoneIterator(), nullptr);
    EXPECT_NE(time.newRangeIterator(), nullptr);
}

// The flag of the time zone map is never set here.
TEST(TimeContextInterfaceTest, TheTimeZoneMapFlagIsClear) {
    auto context = adopt(new MediaTimeContext);
    EXPECT_FALSE(contextInterface(*context)->getTimeZoneMapFlag());
    EXPECT_EQ(context->getTimeZoneMapFlag(), context->getTimeZoneMap().isDisabled());
}

TEST(TimeContextRecordTest, ANewRecordHoldsTheDefaultsAndItsContext) {
    auto context = adopt(new MediaTimeContext);
    const TimeContextRecord& record = context->getRecord();
    EXPECT_EQ(record.sampleRate, 44100.0);
    EXPECT_EQ(record.nominalSampleRate, 44100.0);
    EXPECT_EQ(record.frameType, 1);
    EXPECT_EQ(record.frameOffset, 0.0);
    EXPECT_EQ(record.timeOffset, 0.0);
    EXPECT_EQ(record.barOffset, 0);
    // The casts give the five map pointers one common type, which a braced list in a range loop
    // needs.
    for (const Object* map : {static_cast<const Object*>(record.tempoMap.get()),
                              static_cast<const Object*>(record.signatureMap.get()),
                              static_cast<const Object*>(record.keyMap.get()),
                              static_cast<const Object*>(record.zoneMap.get()),
                              static_cast<const Object*>(record.ranges.get())})
        EXPECT_NE(map, nullptr);
    // The record lists the contexts that work on it as plain pointers. A new record names just the
    // context that made it.
    EXPECT_EQ(record.contexts, (std::vector<MediaTimeContext*>{context.get()}));
    EXPECT_EQ(record.journal, nullptr);
    EXPECT_EQ(context->getActionJournal(), nullptr);
}

// A clone works on a deep copy of the record: later changes to either stay there.
TEST(TimeContextRecordTest, ACloneHasARecordOfItsOwn) {
    auto journal = adopt(new ActionJournal);
    auto context = adopt(new MediaTimeContext);
    // The values set here differ from the defaults, so a clone that merely started afresh would
    // fail the comparisons below.
    ASSERT_TRUE(context->setSampleRate(48000.0, 48000.0));
    ASSERT_TRUE(context->setOffsets(3600.0, 10.0, 2));
    context->setFrameType(3);
    context->setActionJournal(journal.get());

    auto copy = adopt(static_cast<MediaTimeContext*>(context->clone()));
    const TimeContextRecord& record = copy->getRecord();
    EXPECT_NE(&record, &context->getRecord());
    // The list of contexts must not be copied with the rest of the record: a copied list would
    // name the source, and its pointer would dangle once the source is released further down.
    EXPECT_EQ(record.contexts, (std::vector<MediaTimeContext*>{copy.get()}));
    EXPECT_EQ(context->getRecord().contexts, (std::vector<MediaTimeContext*>{context.get()}));
    EXPECT_EQ(record.sampleRate, 48000.0);
    EXPECT_EQ(record.timeOffset, 3600.0);
    EXPECT_EQ(record.frameOffset, 10.0);
    EXPECT_EQ(record.barOffset, 2);
    EXPECT_EQ(record.frameType, 3);
    EXPECT_EQ(copy->getActionJournal(), journal.get()) << "the journal is shared";
    EXPECT_NE(&copy->getTempoMap(), &context->getTempoMap());
    EXPECT_NE(&copy->getTimeSignatureMap(), &context->getTimeSignatureMap());
    EXPECT_NE(&copy->getKeySignatureMap(), &context->getKeySignatureMap());
    EXPECT_NE(&copy->getTimeZoneMap(), &context->getTimeZoneMap());

    // Changes the source after cloning, once in a plain number and once inside a map. A record
    // copied with shared maps would pass the first check and fail on the zone count.
    ASSERT_TRUE(context->setSampleRate(96000.0, 96000.0));
    context->getTimeZoneMap().addZone(TimeZone(0.0, 60.0, String::fromASCII("intro")));
    EXPECT_EQ(copy->getSampleRate(), 48000.0);
    EXPECT_EQ(copy->getTimeZoneMap().countZones(), 0);

    // The copy outlives its source.
    context = nullptr;
    EXPECT_EQ(copy->getRecord().contexts.size(), 1u);
    EXPECT_EQ(copy->convert(1.0, TimeFormats::kSeconds, TimeFormats::kSamples), 48000.0);
}

// Keeps the names of the messages it hears, in order. They are copied into strings, so they stay
// readable after the message is gone.
class ChangeCounter : public Object {
public:
    std::vector<std::string> heard;
    void notify(ISubject*, const IMessage& message) override { heard.emplace_back(message.getID().text()); }
};

TEST(TimeContextRecordTest, ASignalGoesOutFromTheContext) {
    auto context = adopt(new MediaTimeContext);
    auto counter = adopt(new ChangeCounter);
    context->addObserver(counter->asObserver());
    context->signal(Message(CString("changed")));
    EXPECT_EQ(counter->heard, (std::vector<std::string>{"changed"}));
    // Through the subject the interface answers too.
    auto subject = queryInterfacePtr<ISubject>(contextInterface(*context).get());
    ASSERT_NE(subject, nullptr);
    // The observer was added through the context but hears this signal too, so both ways lead to
    // one list of observers: two signals, two entries.
    subject->signal(Message(CString("changed")));
    EXPECT_EQ(counter->heard.size(), 2u);
    // The counter is declared after the context and so is released before it; it is taken off the
    // list while both still exist.
    context->removeObserver(counter->asObserver());
}

TEST(TimeContextExecuterTest, NoJournalNoExecuter) {
    auto context = adopt(new MediaTimeContext);
    EXPECT_EQ(context->newActionExecuter(), nullptr);
    EXPECT_EQ(contextInterface(*context)->newActionExecuter(), nullptr);
}

TEST(TimeContextExecuterTest, TheExecuterWorksOnTheRecordsJournal) {
    auto journal = adopt(new ActionJournal);
    auto context = adopt(new MediaTimeContext);
    context->setActionJournal(journal.get());
    AutoPtr<IActionExecuter> executer = contextInterface(*context)->newActionExecuter();
    ASSERT_NE(executer, nullptr);
    // The interface pointer is cast back to the class because getJournal and execute are called on
    // the class below.
    auto* native = nativeCast<ActionExecuter>(executer.get());
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(native->getJournal(), journal.get());

    // Groups open in the journal; actions are recorded there.
    EXPECT_TRUE(executer->beginMultiple(String::fromASCII("edit"), String()));
    EXPECT_EQ(journal->countOpenGroups(), 1);
    EXPECT_TRUE(executer->endMultiple(true));
    EXPECT_TRUE(native->execute(new RestorePointAction(String::fromASCII("mark"))));
    // The group opened and closed above held no action and leaves no undo step, so the restore
    // point is the only one counted.
    EXPECT_EQ(journal->countUndo(), 1);

    // Each call makes a new executer; the executer follows the record's journal.
    AutoPtr<IActionExecuter> second = context->newActionExecuter();
    EXPECT_FALSE(isSameObject(second.get(), executer.get()));
    // Clearing the journal reaches the executer handed out earlier, because it asks the record
    // each time instead of keeping a journal pointer of its own.
    context->setActionJournal(nullptr);
    EXPECT_EQ(native->getJournal(), nullptr);
    EXPECT_EQ(context->newActionExecuter(), nullptr);

    // The executer keeps the record's data alive after the context has gone.
    context->setActionJournal(journal.get());
    context = nullptr;
    EXPECT_EQ(native->getJournal(), journal.get());
}

}  // namespace
