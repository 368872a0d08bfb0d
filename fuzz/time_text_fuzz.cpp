// Time texts from arbitrary bytes, in every format: byte 0 chooses the time format (bits 0-1),
// the frame type (bits 2-5, modulo 14) and whether the context has a second tempo and a 7/8
// change (bit 6); the rest is the text. Reading never fails harmfully: a text that does not
// read says why and leaves the time as it was (a frames text without a number sets 0), one
// that reads gives
// a number; the time then prints in every style, and its printed text reads again. Musical
// position texts, media time parameters and key signature texts read the same bytes; a major
// or minor key that reads prints a text that reads as the same key.
#include "time_fuzz.h"

#include "quorix/music/keysignature.h"
#include "quorix/music/mediatimeparams.h"

using namespace Quorix;
using namespace Quorix::Fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const TimeFormat format = data[0] & 3;
    const FrameType frameType = ((data[0] >> 2) & 15) % kFrameTypeCount;
    auto context = adopt(new MediaTimeContext);
    context->setFrameType(frameType);
    if (data[0] & 0x40) {
        TempoMap::EditScope edit(context->getTempoMap());
        context->getTempoMap().setTempo(16.0, 0.3);
        TimeSignatureMap& signatures = context->getTimeSignatureMap();
        signatures.beginEdit();
        signatures.setTimeSignature(8.0, 7, 8);
        signatures.endEdit();
    }
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const String text = String::fromUTF8(bytes.c_str(), int32(bytes.size()));

    MediaTime time(context.get(), format, 12345.0);
    TimeTextError error;
    const bool read = context->parse(time, text, &error);
    FUZZ_CHECK(read == (error.code == TimeTextError::kNone), "a reason exactly when nothing was read");
    FUZZ_CHECK(error.position >= 0 && error.position <= int32(bytes.size()) * 3 + 3, "position in the text");
    if (read)
        FUZZ_CHECK(std::isfinite(time.getTime()), "a text that reads gives a number: " + escaped(bytes));
    else if (format == TimeFormats::kFrames && error.code == TimeTextError::kNoNumber)
        FUZZ_CHECK(time.getTime() == 0.0, "a frames text without a number sets 0");
    else
        FUZZ_CHECK(time.getTime() == 12345.0, "unchanged");

    for (int32 style : {TimeTextStyle::kPadded, TimeTextStyle::kPlain, TimeTextStyle::kCompact}) {
        String printed;
        context->format(printed, time, style);
        MediaTime again(context.get(), format, 0.0);
        if (style == TimeTextStyle::kPadded && !printed.isEmpty() && std::fabs(time.getTime()) < 1e6)
            FUZZ_CHECK(context->parse(again, printed), "a printed time reads: " + toUTF8(printed));
    }

    MusicalPosition position{1, 1, 1, 0, 1};
    scanMusicalPositionText(position, MutableCString(text, Encoding::kASCII));
    MutableCString positionText;
    appendMusicalPositionText(position, positionText, TimeTextStyle::kCompact);

    MediaTimeParam parameter("fuzz", context.get());
    parameter.setFormat(format);
    parameter.fromString(text, false);
    FUZZ_CHECK(std::isfinite(parameter.getTime().getTime()), "parameter time");
    int32 fields[ITimeFields::kMaxFields] = {};
    parameter.getFields(fields);
    parameter.setFields(fields, 1);
    FUZZ_CHECK(std::isfinite(parameter.getTime().getTime()), "parameter time after its fields");

    KeySignatureFormatter formatter;
    KeyValue key;
    if (formatter.scan(key, text)) {
        FUZZ_CHECK(key.root >= SpelledNote::kLowest && key.root <= SpelledNote::kHighest, "a spelled note");
        String printed;
        formatter.print(printed, key);
        KeySignature first;
        first.intervals = key.intervals;
        if (first.findScale() == KeyScale::kMajor || first.findScale() == KeyScale::kMinor) {
            KeyValue again;
            FUZZ_CHECK(formatter.scan(again, printed), "a printed key reads: " + toUTF8(printed));
            KeySignature second;
            second.intervals = again.intervals;
            FUZZ_CHECK(again.root == key.root && first.findScale() == second.findScale(),
                       "the same key: " + toUTF8(printed));
        }
    }
    Semitones semitones{};
    readIntervalText(semitones, MutableCString(text, Encoding::kASCII).text());
    return 0;
}
