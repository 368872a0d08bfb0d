// Why an operation failed, for the caller that has to act on it: a code, a message for a
// person, and where it happened as far as the operation knows (the file, the line, the byte).
//
// An operation that can fail for several reasons takes an Error* (null: the caller does not
// ask) and fills it; the code is kNone after it succeeded.
//
//     Error error;
//     if (!settings.saveTo(location, &error))
//         log(error.message);  // "The settings cannot be written ...", error.file names the file
#pragma once

#include "quorix/base.h"
#include "quorix/strings.h"

namespace Quorix {

struct Error {
    enum Code : int32 {
        kNone = 0,  // no failure

        // Reading documents (archives) and the files that hold them.
        kCannotOpen = 1,     // no stream, or the file cannot be opened (for writing too)
        kMalformed = 2,      // not a document of the format: the message says what the reader found
        kTruncated = 3,      // the document ends before it is complete
        kWrongRoot = 4,      // the root element (XML) or root type name (binary) is another one
        kRefusedClass = 5,   // a stored class that is unknown, not allowed or cannot be made
        kRefusedObject = 6,  // a stored object, or the object being loaded, refused its state
        kTooDeep = 7,        // nested deeper than the archive's limit
        kTooLarge = 8,       // more values than the reader takes

        // Writing files.
        kNoFolder = 20,           // the file has no folder, or its folder cannot be made
        kCannotWrite = 21,        // the document could not be written whole
        kCannotSynchronize = 22,  // the written file did not reach the storage device
        kCannotReplace = 23,      // the written file could not take the place of the old one

        // Addresses of services.
        kNotConfigured = 40,  // no address is given
        kNotSecure = 41,      // the address is not an https address
        kNoHost = 42,         // the address names no host
        kWrongPath = 43,      // the address has another path than the service's

        // Sending.
        kNotSent = 60,  // the network did not take a packet: the message names its answer

        // Selections sent to a host
        kNoSuchItem = 70,      // the number names nothing of the list: nothing was sent
        kNoConnection = 71,    // the component belongs to no host connection
    };

    Code code = kNone;
    String message;     // for a person: the reader's own text where it gives one
    String file;        // the file or document concerned (a Url's text); empty when not known
    int32 line = 0;     // the line, from 1; 0 when not known
    int64 offset = -1;  // the byte of the document at which the reader stopped; -1 when not known

    bool failed() const { return code != kNone; }
};

// The standard name of a result code ("E_FAIL"), null for a code without one.
const char* getResultName(tresult result);
// A result code as text: its standard name and its value, "E_FAIL (0x80004005)", or the value
// alone for a code without a name, "0x80001234".
String printResult(tresult result);

}  // namespace Quorix
